// The start-up's shared-volume refusal and the line it leaves for the sysop.
#include "game/shared_volume.h"

#include <cstdio>
#include <string>

#include "data/state_files.h"
#include "data/values.h"
#include "door/door.h"
#include "game/main_module.h"
#include "platform/mount_check.h"

void TellSysop(std::string_view line) {
  try {
    AppendGameLog({TodayText() + " " + TimeText() + " " + std::string(line)});
  } catch (...) {
    // A game log that cannot be written must not hide the line from the sysop's log.
  }
  // The sysop's log: standard error for now. The hosts' sysop log (LogForSysop, which picks
  // standard error, the game log or syslog by whether standard error is the caller's line) takes
  // this write over once it is in the tree.
  std::fprintf(stderr, "Brindlox: %.*s\n", static_cast<int>(line.size()), line.data());
  std::fflush(stderr);
}

void RefuseUnsafeSharedVolume() {
  const std::string line = SharedVolumeRefusal();
  if (line.empty()) return;
  TellSysop(line);
  DoorErrorTrap(75, kStartUpLocation);
}

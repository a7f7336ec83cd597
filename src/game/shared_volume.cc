// The start-up's shared-volume refusal and the line it leaves for the sysop.
#include "game/shared_volume.h"

#include <string>

#include "data/state_files.h"
#include "data/values.h"
#include "door/door.h"
#include "door/sysop_log.h"
#include "game/main_module.h"
#include "platform/mount_check.h"

void TellSysop(std::string_view line) {
  bool logged = false;
  try {
    AppendGameLog({TodayText() + " " + TimeText() + " " + std::string(line)});
    logged = true;
  } catch (...) {
    // A game log that cannot be written must not hide the line from the sysop's log.
  }
  // The sysop's log too, unless that is the game log just written (standard error the caller's).
  if (!logged || !StderrIsCallersLine()) LogStartRefusalForSysop(line);
}

void RefuseUnsafeSharedVolume() {
  const std::string line = SharedVolumeRefusal();
  if (line.empty()) return;
  TellSysop(line);
  DoorErrorTrap(75, kStartUpLocation);
}

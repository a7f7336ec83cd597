// BRINDLOX's entry: the command-line tail, the usage text, the offline repair, and a whole session
// with the main module's run-time error handler.
#include "game/brindlox_game.h"

#include <string>

#include "data/item_db.h"
#include "data/player_file.h"
#include "data/state_files.h"
#include "data/settings.h"
#include "data/values.h"
#include "door/door.h"
#include "game/main_module.h"
#include "game/session_state.h"
#include "game/shared_volume.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/runtime_error.h"

namespace {

constexpr size_t kNodeOffset = 1536;  // Node, STRING*3, in the 1711-byte player record

void ConsoleLine(std::string_view text) {
  if (Console* c = Door().console) c->WriteLine(text);
}

// Any run-time error of the main module: the loaded record saved offline, files closed, the
// error trap. The trap never returns.
[[noreturn]] void MainModuleError(const RuntimeError& e) {
  try {
    SaveOffline();
  } catch (const RuntimeError&) {
    // The record cannot be written either; the trap still logs the first error.
  }
  Game().Players.Close();
  DoorErrorTrap(e.number, e.location != 0 ? e.location : ErrorLocation());
}

}  // namespace

CommandKind ClassifyCommandTail(std::string_view commandTail) {
  // Whole-tail tests on the upper-cased tail: "OFFLINE LATER" is a configuration file named
  // OFFLINE, not the repair.
  std::string tail = Upper(Trim(commandTail));
  if (tail.empty()) return CommandKind::kUsage;
  if (tail == "OFFLINE") return CommandKind::kOffline;
  return CommandKind::kSession;
}

void ShowUsage() {
  if (Console* c = Door().console) c->Clear();
  ConsoleLine("OFFLINE= Remove lost players from nodes.");
  ConsoleLine("LOCAL= Play the door locally.");
  ConsoleLine("*.CFG= Play the door on a BBS.");
}

void OfflineRepair() {
  if (Console* c = Door().console) c->Clear();
  ConsoleLine("Removing all players from ONLINE to OFFLINE.");
  RecoverGameDirectory();  // the records as a crash-cut maintenance must leave them first
  // Record by record as raw bytes: only the Node field changes, whatever else a damaged record
  // holds (element 0 of the arrays included).
  RecordFile file;
  file.Open(kPlayerFileName, kPlayerRecordSize);
  std::string record;
  for (int64_t n = 1, count = file.Count(); n <= count; ++n) {
    file.Read(n, record);
    record.replace(kNodeOffset, 3, "999");
    file.Write(n, record);
  }
  file.Close();
}

void InstallSessionEndHook() {
  DoorSetSessionEndHook([] { SaveOffline(); });
}

void RunGameSession(bool localLogon) {
  InstallSessionEndHook();
  try {
    StartUp(localLogon);
    PlayerLookup();
  } catch (const RuntimeError& e) {
    MainModuleError(e);
  }
}

int RunBrindlox(std::string_view commandTail) {
  try {
    switch (ClassifyCommandTail(commandTail)) {
      case CommandKind::kUsage:
        ShowUsage();
        return 0;
      case CommandKind::kOffline:
        OfflineRepair();
        return 0;
      case CommandKind::kSession:
        break;
    }
    ResetGameSession();
    ErrorLocation() = kStartUpLocation;
    DoorState& d = Door();
    d.ProgramName = "Brindlox";
    d.ProgramVersion = " v1.10";
    d.ProgramShortName = "BRINDLOX";
    d.KeyboardTimeout = 240;
    d.CommandLine = std::string(commandTail);
    // A directory with none of the game's files is no game's: the door refuses to start there.
    // In one with any of them a missing settings or score file ends through the error trap.
    d.GameDirectoryFile = kSysopSettingsFile;
    d.OtherGameFiles = {"brindlox.cfg", "brindlox.dat", kPlayerFileName, kItemFileName, "vorn.011"};
    try {
      DoorInit();
    } catch (const RuntimeError& e) {
      DoorErrorTrap(e.number, e.location);
    }
    // Before the game's files are opened: a shared volume that loses updates is refused.
    RefuseUnsafeSharedVolume();
    RunGameSession(Upper(Trim(commandTail)) == "LOCAL");
  } catch (const SessionEnd& end) {
    return end.status;
  } catch (const RuntimeError& e) {
    // Only the offline repair gets here: it runs without the door layer.
    ConsoleLine(std::string("Error: ") + e.what());
    return 1;
  }
}

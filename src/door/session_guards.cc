// What the platform's waits do for the session: a write to a caller who takes no output, and a
// wait for another node's lock, end the session as its limits and signals do; a lock held long
// and a symbolic link refused in the game directory are told in the game log.
#include <string>

#include "data/state_files.h"
#include "data/values.h"
#include "door/door.h"
#include "door/session_internal.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/lock.h"
#include "platform/port.h"
#include "platform/runtime_error.h"

namespace {

int InactivityLimitSeconds() {
  const int t = Door().KeyboardTimeout;
  return t < 60 ? 300 : t;
}

// From here on nothing more waits for this caller.
void DropCallerOutput() {
  if (Door().port != nullptr) Door().port->DropOutput();
}

// A write waiting for room. A caller who has taken nothing for as long as the inactivity limit
// allows is lost (the player saved, the node freed); the time limit, the inactivity limit, the
// carrier and the signals end the session as they do in an input. Once the session is ending, the wait only
// gives up (the end goes on without the caller).
void WhileSendWaits(int64_t stalledMs) {
  static bool checking = false;
  if (checking) return;
  checking = true;
  struct Done {
    ~Done() { checking = false; }
  } done;
  DoorState& d = Door();
  const bool stalled = stalledMs > InactivityLimitSeconds() * 1000LL;
  if (DoorSessionEndHookRan()) {
    if (stalled || HangupSignalled()) DropCallerOutput();
    return;
  }
  if (HangupSignalled()) {
    DropCallerOutput();
    DoorSignalCheck();
  }
  if (d.LocalOnly == 0 && d.port != nullptr && d.port->CarrierLost()) {
    DropCallerOutput();
    DoorCarrierLost();
  }
  if (stalled) {
    DropCallerOutput();
    DoorCarrierLost();
  }
  DoorUpdateTime();
  const int64_t idle = (GetClock().MonotonicMs() - d.LastActivityMs) / 1000;
  if (idle > InactivityLimitSeconds() || d.TimeLeft < 2) {
    DropCallerOutput();
    DoorTimeCheck(d.LastActivity);
  }
}

// One line of the game log; when its lock cannot be had (the lock file is the trouble), the line
// is appended without it.
void GameLogNotice(const std::string& text) {
  const std::string line = TodayText() + " " + TimeText() + " " + text;
  try {
    AppendGameLog({line});
  } catch (const RuntimeError&) {
    try {
      AppendToFile(kGameLogFileName, line + "\r\n");
    } catch (...) {
    }
  }
}

}  // namespace

void DoorInstallGuards() {
  SetSendWaitCheck(WhileSendWaits);
  SetLockWaitStop([] {
    if (!DoorSessionEndHookRan()) DoorSignalCheck();
  });
  // A report about the game log's own lock is appended while that lock is still being waited
  // for: the nested lock counts as this process's own.
  SetLockWaitReport([](const std::string& line) { GameLogNotice(line); });
  SetLinkRefusedReport([](const std::string& path) {
    GameLogNotice(path + " is a symbolic link: not opened");
  });
}

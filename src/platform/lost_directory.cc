// The lost game directory: noted at the first ENOTCONN, ESTALE or EIO, then every call refused
// but the releases and the two last writes of the error end.
#include "platform/lost_directory.h"

#include <atomic>
#include <cerrno>

namespace {

struct Lost {
  std::atomic<int> err{0};  // set by whichever thread of a step's apply meets the failure
  bool attempted[2] = {false, false};
  int open_attempts = 0;  // armed attempts in scope
};

Lost& State() {
  static Lost state;
  return state;
}

}  // namespace

bool GameDirectoryLost() { return State().err != 0; }
int LostDirectoryError() { return State().err; }

LastWriteAttempt::LastWriteAttempt(LastWrite what)
    : what_(what), armed_(!State().attempted[static_cast<int>(what)]) {
  if (armed_) ++State().open_attempts;
}

LastWriteAttempt::~LastWriteAttempt() {
  if (!armed_) return;
  --State().open_attempts;
  if (GameDirectoryLost()) State().attempted[static_cast<int>(what_)] = true;
}

bool FsCallAllowed(FsUse use, bool game) {
  const Lost& s = State();
  if (!game || s.err == 0 || use == FsUse::kRelease) return true;
  if (use != FsUse::kLock && s.open_attempts > 0) return true;
  errno = s.err;
  return false;
}

void FsCallFailed(int err, bool game) {
  int none = 0;
  if (game && (err == ENOTCONN || err == ESTALE || err == EIO))
    State().err.compare_exchange_strong(none, err);
}

void ResetLostDirectory() {
  Lost& s = State();
  s.err = 0;
  s.attempted[0] = s.attempted[1] = false;
  s.open_attempts = 0;
}

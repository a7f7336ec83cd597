// The game directory lost: a call on it answered ENOTCONN (a network file system's client cut off
// from its server), ESTALE (a handle the server no longer knows) or EIO (a failing disk, or a
// write that never reached the server). Locks taken before may be another machine's by now, so
// from then on the file-system table (fs_ops.h) refuses every call on the game directory, with the
// same error, but the releases (close, closedir): no lock is taken or dropped, nothing is read or
// written. Two last writes of the error end are let through, each attempted once and without a
// lock: the player's record saved offline and the line in the error log. Files named by a full
// path (the BBS's drop file, a bulletin elsewhere) are not the game directory's.
#pragma once

// True once the game directory is lost; its errno (ENOTCONN, ESTALE or EIO), 0 while it is not.
bool GameDirectoryLost();
int LostDirectoryError();

// The last writes of the error end.
enum class LastWrite { kPlayerRecord, kErrorLog };

// While in scope, calls on a lost game directory go through (reads, writes, syncs; never a lock)
// for the first attempt of its kind: a later attempt of the same kind is refused like any other
// call. An attempt begun before the directory was lost counts as the attempt when the loss came
// during it. Without a lost directory it changes nothing.
class LastWriteAttempt {
 public:
  explicit LastWriteAttempt(LastWrite what);
  ~LastWriteAttempt();
  LastWriteAttempt(const LastWriteAttempt&) = delete;
  LastWriteAttempt& operator=(const LastWriteAttempt&) = delete;
 private:
  LastWrite what_;
  bool armed_;
};

// What a call of the table does, for the guard.
enum class FsUse { kRead, kChange, kLock, kRelease };
// Before a call on the game directory (`game`) or elsewhere: false, with errno set to the lost
// directory's error, when the call is refused.
bool FsCallAllowed(FsUse use, bool game);
// After a call that failed with `err`: a lost directory is noted.
void FsCallFailed(int err, bool game);

// The directory found again: for a test that has made it lost (ResetFsOps does this too).
void ResetLostDirectory();

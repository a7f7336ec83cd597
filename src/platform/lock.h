// Locks between the nodes sharing one game directory: open-file-description locks (F_OFD_SETLKW)
// on byte ranges of the lock file "brindlox.lck", or on a record's range of a data file.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// What a lock guards; each is its own byte of the lock file. A holder of several takes them in
// one order, so that no two holders wait for each other: the maintenance, then a player file's
// records, then messages, today.dat, vorntot.dat, the ranking, the score file, the game log, and
// the error log last (the daily maintenance and the monthly reset hold all of these, StepLocks
// in file_step.h).
enum class LockId : int {
  kPlayCount = 1,     // tplay.dat read-add-rewrite
  kScroungeTotal,     // vorntot.dat read-add-rewrite
  kTodayFile,         // today.dat appends and rewrites
  kGameLog,           // brindlox.log appends
  kScoreFile,         // brindlox.dat read-change-rewrite
  kMaintenance,       // the daily maintenance and monthly reset
  kRankingFile,       // brindlox.bul and the bulletins
  kMessages,          // message files and the wall
  kErrorLog,          // KELVANE.ERR
};

// Holds an exclusive lock for its lifetime (scoped). Never held while waiting for a caller's key,
// and nothing is written to the caller while one is held (the caller's channel keeps its output
// until the locks are let go). Taking a lock this process already holds just nests (no wait);
// the outermost one releases it. A wait for a lock another node holds ends when a hang-up or stop
// signal is noted (see SetLockWaitStop) and this process holds no other lock; a wait longer than
// a minute is reported once.
class GameLock {
 public:
  explicit GameLock(LockId id);
  ~GameLock();
  GameLock(const GameLock&) = delete;
  GameLock& operator=(const GameLock&) = delete;
 private:
  int fd_ = -1;
  int id_ = 0;
};

// Holds an exclusive lock on one record's byte range of an open file (length 0: from `offset` to
// the end of all offsets); its wait is a lock wait as above. A range that this process already
// holds through the same descriptor just nests: the outer lock keeps it.
class RecordLock {
 public:
  RecordLock(int fd, int64_t offset, int64_t length);
  ~RecordLock();
  RecordLock(const RecordLock&) = delete;
  RecordLock& operator=(const RecordLock&) = delete;
 private:
  int fd_;
  int64_t offset_, length_;
  bool nested_ = false;
};

// True while this process holds any GameLock or RecordLock.
bool AnyLockHeld();

// What a lock wait does when a hang-up or stop signal has been noted and no lock is held yet: the
// door ends the session there (the call does not return); a session already ending returns and
// the wait goes on, as it does when nothing is set.
void SetLockWaitStop(std::function<void()> stop);
// Where a lock wait longer than a minute is reported, once per wait: one line naming the lock
// and what is known of its holder (the door writes it to the game log). Nothing when unset.
void SetLockWaitReport(std::function<void(const std::string& line)> report);
// How this process names itself in the lock file while it holds a lock ("node 3"), so that a
// node waiting for it can say who holds it.
void SetLockHolderName(std::string_view name);
// Tests: how long a wait lasts before it is reported (a minute unless changed).
void SetLockReportAfterMs(int64_t ms);

// Locks between the nodes sharing one game directory: open-file-description locks (F_OFD_SETLKW)
// on byte ranges of the lock file "brindlox.lck", or on a record's range of a data file.
#pragma once
#include <cstdint>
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

// Holds an exclusive lock for its lifetime (scoped). Never held while waiting for a caller's key.
// Taking a lock this process already holds just nests (no wait); the outermost one releases it.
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
// the end of all offsets). A range that this process already holds through the same descriptor
// just nests: the outer lock keeps it.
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

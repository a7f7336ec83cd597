// Tests that the node locks keep concurrent read-add-rewrites of several processes exact.
#include "platform/lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "platform/files.h"
#include "platform/runtime_error.h"
#include "platform/scratch_dir.h"

namespace {

constexpr int kProcesses = 4;
constexpr int kRounds = 500;

// Runs `body` in `n` forked processes and returns how many of them exited with status 0.
int RunChildren(int n, const std::function<void()>& body) {
  std::vector<pid_t> pids;
  for (int i = 0; i < n; ++i) {
    pid_t pid = fork();
    if (pid == 0) {
      alarm(60);  // a child stuck on a lock dies instead of hanging the test
      body();
      _exit(0);
    }
    pids.push_back(pid);
  }
  int ok = 0;
  for (pid_t pid : pids) {
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) ++ok;
  }
  return ok;
}

long ReadCount(const char* name) {
  auto text = ReadWholeFile(name);
  return text ? std::atol(text->c_str()) : 0;
}

TEST(GameLock, ReadAddRewriteFromSeveralProcessesIsExact) {
  ScratchDir dir;
  WriteWholeFile("tplay.dat", "0\r\n");
  int ok = RunChildren(kProcesses, [] {
    for (int i = 0; i < kRounds; ++i) {
      GameLock lock(LockId::kPlayCount);
      long n = ReadCount("tplay.dat");
      // Opening and closing the lock file elsewhere must not drop the lock.
      close(open("brindlox.lck", O_RDWR));
      WriteWholeFile("tplay.dat", std::to_string(n + 1) + "\r\n");
    }
  });
  EXPECT_EQ(ok, kProcesses);
  EXPECT_EQ(ReadCount("tplay.dat"), kProcesses * kRounds);
  EXPECT_TRUE(FileExists("brindlox.lck"));
}

TEST(GameLock, DifferentLocksDoNotWaitForEachOther) {
  ScratchDir dir;
  GameLock held(LockId::kMaintenance);
  int ok = RunChildren(1, [] { GameLock other(LockId::kGameLog); });
  EXPECT_EQ(ok, 1);
}

// Exit status of a child that finds the lock byte taken by someone else: 0 when taken.
void ExitZeroWhenTaken(LockId id) {
  int fd = open("brindlox.lck", O_RDWR);
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<int>(id);
  fl.l_len = 1;
  if (fd < 0 || fcntl(fd, F_OFD_GETLK, &fl) != 0) _exit(2);
  _exit(fl.l_type == F_UNLCK ? 1 : 0);
}

TEST(GameLock, NestingInOneProcessKeepsTheLockUntilTheOutermostEnds) {
  ScratchDir dir;
  {
    GameLock outer(LockId::kScoreFile);
    { GameLock inner(LockId::kScoreFile); }  // must not wait on itself
    EXPECT_EQ(RunChildren(1, [] { ExitZeroWhenTaken(LockId::kScoreFile); }), 1);
  }
  EXPECT_EQ(RunChildren(1, [] { ExitZeroWhenTaken(LockId::kScoreFile); }), 0);
}

TEST(GameLock, FailsCleanlyWhereNoLockFileCanBeMade) {
  ScratchDir dir;
  mkdir("brindlox.lck", 0777);
  EXPECT_THROW({ GameLock lock(LockId::kScoreFile); }, RuntimeError);
}

TEST(RecordLock, ReadChangeWriteOfOneRecordFromSeveralProcessesIsExact) {
  ScratchDir dir;
  // Three 16-byte records; the counter lives in record 2, the others must stay untouched.
  WriteWholeFile("recs.dat", std::string(16, 'a') + "0" + std::string(15, ' ') + std::string(16, 'c'));
  int ok = RunChildren(kProcesses, [] {
    RecordFile f;
    f.Open("recs.dat", 16);
    for (int i = 0; i < kRounds; ++i) {
      RecordLock lock(f.fd(), 16, 16);
      std::string rec;
      f.Read(2, rec);
      std::string next = std::to_string(std::atol(rec.c_str()) + 1);
      next.resize(16, ' ');
      f.Write(2, next);
    }
  });
  EXPECT_EQ(ok, kProcesses);
  RecordFile f;
  f.Open("recs.dat", 16);
  std::string rec;
  f.Read(2, rec);
  EXPECT_EQ(std::atol(rec.c_str()), kProcesses * kRounds);
  f.Read(1, rec);
  EXPECT_EQ(rec, std::string(16, 'a'));
  f.Read(3, rec);
  EXPECT_EQ(rec, std::string(16, 'c'));
}

}  // namespace

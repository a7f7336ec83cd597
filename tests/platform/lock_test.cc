// Tests that the node locks keep concurrent read-add-rewrites of several processes exact.
#include "platform/lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>
#include <functional>
#include <string>

#include "platform/files.h"
#include "platform/fs_ops.h"
#include "platform/port.h"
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

// The test's own hold of a lock byte, as another node's.
class HeldByTest {
 public:
  explicit HeldByTest(LockId id) : fd_(open("brindlox.lck", O_RDWR | O_CREAT | O_CLOEXEC, 0666)) {
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<int>(id);
    fl.l_len = 1;
    EXPECT_EQ(fcntl(fd_, F_OFD_SETLK, &fl), 0);
  }
  ~HeldByTest() { close(fd_); }
  int fd() const { return fd_; }  // a forked child closes its copy: the hold is the test's alone
 private:
  int fd_;
};

// A node waiting for a lock another holds ends on a hang-up or a stop from outside, through the
// stop the door installs (here: the child's exit status 7), whether the signal comes while it
// waits or came just before. Holding a lock already, it waits on and finishes its change.
TEST(GameLock, AWaitEndsOnAHangUpOrAStopUnlessALockIsHeldAlready) {
  ScratchDir dir;
  const struct {
    int sig;
    bool holding;
    int status;  // the child's exit status
  } cases[] = {{SIGHUP, false, 7}, {SIGTERM, false, 7}, {SIGINT, false, 7},
               {SIGTERM, true, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.sig) + (c.holding ? " holding a lock" : ""));
    auto held = std::make_unique<HeldByTest>(LockId::kMessages);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t pid = fork();
    if (pid == 0) {
      alarm(20);
      close(held->fd());
      InstallHangupSignal();
      InstallStopSignals();
      SetLockWaitStop([] { _exit(7); });
      std::optional<GameLock> outer;
      if (c.holding) outer.emplace(LockId::kScoreFile);
      (void)!write(ready[1], "r", 1);
      GameLock lock(LockId::kMessages);
      _exit(HangupSignalled() ? 0 : 3);
    }
    char byte;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    usleep(100 * 1000);  // into the wait, most likely; before it is handled the same way
    kill(pid, c.sig);
    if (c.holding) {
      usleep(300 * 1000);
      held.reset();  // the other node lets go: the waiting one takes the lock and finishes
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.status);
    close(ready[0]);
    close(ready[1]);
  }
}

// A wait longer than the report time (a minute; shorter here) is reported once, naming the lock
// and the node that holds it as its note in the lock file says.
TEST(GameLock, ALongWaitIsReportedOnceWithTheHolder) {
  ScratchDir dir;
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    alarm(20);
    SetLockHolderName("node 7");
    GameLock lock(LockId::kMessages);
    (void)!write(ready[1], "r", 1);
    usleep(1200 * 1000);
    _exit(0);
  }
  char byte;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  std::vector<std::string> reports;
  SetLockWaitReport([&](const std::string& line) { reports.push_back(line); });
  SetLockReportAfterMs(200);
  { GameLock lock(LockId::kMessages); }
  SetLockReportAfterMs(60 * 1000);
  SetLockWaitReport(nullptr);
  waitpid(pid, nullptr, 0);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].rfind("Waited over a minute for the messages lock, held by node 7 (process " +
                                 std::to_string(pid) + ")",
                             0),
            0u)
      << reports[0];
  close(ready[0]);
  close(ready[1]);
}

// The holder's note goes into the lock file on a local file system only: on FUSE or a network
// file system, a volume several machines may share, every lock of every node would wait for a
// write to the one file they all write.
TEST(GameLock, TheHoldersNoteIsWrittenOnALocalFileSystemOnly) {
  struct Case {
    const char* name;
    unsigned long type;
    bool noted;
  };
  const Case cases[] = {{"ext4", 0xEF53, true},
                        {"tmpfs", 0x01021994, true},
                        {"FUSE", 0x65735546, false},
                        {"NFS", 0x6969, false}};
  for (const Case& c : cases) {
    ScratchDir dir;
    const pid_t pid = fork();
    if (pid == 0) {
      alarm(20);
      const FsOps real = RealFsOps();
      Fs().fstatfs = [real, &c](int fd, struct statfs* st) {
        const int r = real.fstatfs(fd, st);
        st->f_type = static_cast<decltype(st->f_type)>(c.type);
        return r;
      };
      SetLockHolderName("node 3");
      { GameLock lock(LockId::kMessages); }
      _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.name;
    const auto text = ReadWholeFile("brindlox.lck");
    ASSERT_TRUE(text.has_value()) << c.name;
    EXPECT_EQ(text->find("node 3 (process " + std::to_string(pid) + ")") != std::string::npos,
              c.noted)
        << c.name;
  }
}

}  // namespace

// The session's guards on the platform's waits: a caller who takes no output, a wait for another
// node's lock, and a symbolic link refused in the game directory.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

#include "data/state_files.h"
#include "door/door_fixture.h"
#include "platform/files.h"
#include "platform/lock.h"
#include "platform/port.h"
#include "platform/runtime_error.h"
#include "platform/silent_caller.h"

namespace {

class SessionGuardsTest : public DoorFixture {
 protected:
  void SetUp() override {
    DoorFixture::SetUp();
    InstallHangupSignal();
    InstallStopSignals();
    DoorInstallGuards();
    NewCall(120);
  }
  // A fresh call with `minutes` allowed and the hook that counts the saves.
  void NewCall(int minutes) {
    ConnectCaller(minutes);
    DoorState& d = Door();
    d.ProgramName = "Brindlox";
    d.BbsName = "Owl's Nest";
    d.DropKind = 5;  // DOOR32.SYS: nothing is written back
    d.KeyboardTimeout = 240;
    hook_runs = 0;
    DoorSetSessionEndHook([this] { ++hook_runs; });
  }
  void TearDown() override {
    if (line_) line_->Close();
    line_.reset();
    for (int fd : fds_)
      if (fd >= 0) close(fd);
    ClearHangupSignal();
    DoorFixture::TearDown();
  }
  // The caller on a real socket with tiny buffers, whose far end never reads.
  void CallerWhoReadsNothing() {
    line_ = SilentCallerPort(fds_);
    ASSERT_TRUE(line_);
    Door().port = line_.get();
  }
  int hook_runs = 0;
  int fds_[2] = {-1, -1};
  std::unique_ptr<Port> line_;
};

// While a write waits for a caller who reads nothing, the session's limits and signals still end
// it, each the way it always does, within its limit plus a few seconds of the fake clock: the
// player saved by the hook, the node freed.
TEST_F(SessionGuardsTest, ACallerWhoStopsReadingIsEndedByTheLimitsAndSignals) {
  const struct {
    const char* what;
    int minutesAllowed;
    int64_t idleBeforeMs;  // since the caller's last key, when the output begins
    int raiseAtMs;         // a signal raised this long after the output begins (0: none)
    int sig;
    int64_t endsFromMs, endsByMs;
  } cases[] = {
      {"takes nothing for the inactivity limit", 120, -1, 0, 0, 240000, 243000},
      {"the inactivity limit", 120, 200000, 0, 0, 40000, 45000},  // with its 3 s message
      {"the time limit", 3, -1, 0, 0, 60000, 122000},
      {"a hang-up", 120, -1, 30000, SIGHUP, 30000, 32000},
      {"a stop from outside", 120, -1, 30000, SIGTERM, 30000, 32000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    NewCall(c.minutesAllowed);
    CallerWhoReadsNothing();
    ClearHangupSignal();
    const int64_t begin = clock.MonotonicMs();
    // Keys kept coming while nothing was read: they count only once taken, and none is.
    Door().LastActivityMs = c.idleBeforeMs < 0 ? begin : begin - c.idleBeforeMs;
    bool raised = false;
    clock.before_delay = [&] {
      if (c.sig != 0 && !raised && clock.MonotonicMs() - begin >= c.raiseAtMs) {
        raised = true;
        raise(c.sig);
      }
    };
    const int status = ExitStatus([&] {
      for (int i = 0; i < 100000 && clock.MonotonicMs() - begin < 400000; ++i)
        DoorPrint(std::string(70, 'x'), {.newline = true});
    });
    clock.before_delay = nullptr;
    EXPECT_EQ(status, 0);
    EXPECT_EQ(hook_runs, 1);
    EXPECT_GE(clock.MonotonicMs() - begin, c.endsFromMs);
    EXPECT_LE(clock.MonotonicMs() - begin, c.endsByMs);
    line_->Close();  // returns at once: the ending dropped what the caller would not take
    line_.reset();
    close(fds_[0]);
    close(fds_[1]);
    fds_[0] = fds_[1] = -1;
  }
}

// A second node waiting for a lock the test holds ends on a hang-up and on a stop from outside,
// the way those signals end a session (carrier lost: the player saved, status 0), and writes
// nothing it was waiting to write.
TEST_F(SessionGuardsTest, ANodeWaitingForALockEndsOnAHangUpAndOnAStop) {
  WriteFile("brindlox.log", "");
  for (int sig : {SIGHUP, SIGTERM}) {
    SCOPED_TRACE(strsignal(sig));
    const int held = open("brindlox.lck", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<int>(LockId::kGameLog);
    fl.l_len = 1;
    ASSERT_EQ(fcntl(held, F_OFD_SETLK, &fl), 0);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t pid = fork();
    if (pid == 0) {
      alarm(20);
      close(held);
      (void)!write(ready[1], "r", 1);
      try {
        AppendGameLog({"the waiting node's line"});
      } catch (const SessionEnd& e) {
        _exit(hook_runs == 1 ? 10 + e.status : 20);
      }
      _exit(30);
    }
    char byte;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    usleep(100 * 1000);
    kill(pid, sig);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 10);
    close(held);
    close(ready[0]);
    close(ready[1]);
  }
  EXPECT_EQ(ReadWholeFile("brindlox.log"), "");
}

// A link in the game directory is refused with its name in the game log; the game log itself a
// link is refused too, and nothing is written through it.
TEST_F(SessionGuardsTest, ARefusedLinkIsNamedInTheGameLog) {
  WriteFile("brindlox.log", "");
  ASSERT_EQ(symlink("elsewhere.txt", "1.msg"), 0);
  EXPECT_THROW(AppendToFile("1.msg", "text\r\n"), RuntimeError);
  EXPECT_EQ(ReadWholeFile("brindlox.log"),
            "03-05-2024 10:00:00 1.msg is a symbolic link: not opened\r\n");
  EXPECT_FALSE(FileExists("elsewhere.txt"));
  DeleteFile("brindlox.log");
  ASSERT_EQ(symlink("elsewhere.txt", "brindlox.log"), 0);
  EXPECT_THROW(AppendGameLog({"a line"}), RuntimeError);
  EXPECT_FALSE(FileExists("elsewhere.txt"));
}

}  // namespace

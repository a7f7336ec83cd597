// Shared test fixture of the door layer: a fresh door state, a scripted caller on a memory port,
// a headless local console, the fake clock and a fresh temporary working directory.
#pragma once
#include <gtest/gtest.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "door/door.h"
#include "door/door_state.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/port.h"
#include "platform/runtime_error.h"

// The fake clock, counting the blocking waits (an idle input must wake rarely, never spin) and
// failing the test when the door waits or sleeps with output to the caller still held back in
// the watched channel (a real socket would keep it from the caller all that time).
class CountingFakeClock : public FakeClock {
 public:
  using FakeClock::FakeClock;
  void WaitFds(const std::vector<int>& fds, int64_t deadline_ms) override {
    ++waits;
    ExpectFlushed("wait");
    if (before_delay) before_delay();
    FakeClock::WaitFds(fds, deadline_ms);
  }
  // A write waiting for room on a real channel (the watched memory port is not in it).
  void WaitWritable(int fd, const std::vector<int>& fds, int64_t deadline_ms) override {
    if (before_delay) before_delay();
    FakeClock::WaitWritable(fd, fds, deadline_ms);
  }
  void SleepMs(int64_t ms) override {
    ExpectFlushed("delay");
    if (before_delay) before_delay();
    FakeClock::SleepMs(ms);
  }
  int waits = 0;
  const MemoryPort* watched = nullptr;
  // Runs at the start of every delay or wait (a delay waits on the caller's line), and of every
  // wait of a write for room.
  std::function<void()> before_delay;

 private:
  void ExpectFlushed(const char* what) {
    if (watched == nullptr || watched->held == 0) return;
    ADD_FAILURE() << "a " << what << " with the caller's last " << watched->held
                  << " bytes not flushed: ..."
                  << watched->sent.substr(watched->sent.size() - std::min<size_t>(watched->held, 60));
  }
};

// What a test step writes to one of the program's own descriptors (standard output or error),
// taken from a pipe put in its place until Restore.
class CapturedOutput {
 public:
  explicit CapturedOutput(int fd) : fd_(fd) {
    std::fflush(fd == STDOUT_FILENO ? stdout : stderr);
    saved_ = dup(fd_);
    if (pipe(pipe_) == 0) {
      fcntl(pipe_[0], F_SETFL, O_NONBLOCK);
      dup2(pipe_[1], fd_);
    }
  }
  ~CapturedOutput() { Restore(); }
  CapturedOutput(const CapturedOutput&) = delete;
  CapturedOutput& operator=(const CapturedOutput&) = delete;
  // Everything written so far.
  std::string Take() {
    char buf[4096];
    ssize_t n;
    while (pipe_[0] >= 0 && (n = read(pipe_[0], buf, sizeof buf)) > 0)
      text_.append(buf, static_cast<size_t>(n));
    return text_;
  }
  void Restore() {
    if (saved_ < 0) return;
    std::fflush(fd_ == STDOUT_FILENO ? stdout : stderr);
    Take();
    dup2(saved_, fd_);
    close(saved_);
    close(pipe_[0]);
    close(pipe_[1]);
    saved_ = pipe_[0] = pipe_[1] = -1;
  }

 private:
  int fd_, saved_ = -1, pipe_[2] = {-1, -1};
  std::string text_;
};

// Usage: class MyTest : public DoorFixture {};  TEST_F(MyTest, ...) { ... }
// By default the caller is remote (LocalOnly 0, port open, AnsiMode -1) and there is a sysop
// screen (console attached, SysopConsole true) with the status bar off (StatusLineOff 1) so the
// local model holds only what the door wrote. UseLocalPlay() / UseNoConsole() change that.
class DoorFixture : public ::testing::Test {
 public:
  void SetUp() override {
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    old_cwd_ = cwd;
    std::string tmpl = (std::filesystem::temp_directory_path() / "doortest.XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    ASSERT_EQ(chdir(dir_.c_str()), 0);

    SetClock(&clock);
    clock.watched = &port;
    ClearHangupSignal();
    // A caller with two hours allowed, logged on at the clock's start (10:00).
    ConnectCaller();
    start_ms_ = clock.MonotonicMs();
  }

  void TearDown() override {
    DoorResetState();
    clock.watched = nullptr;
    clock.before_delay = nullptr;
    SetClock(nullptr);
    if (!old_cwd_.empty()) (void)!chdir(old_cwd_.c_str());
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }

  // A fresh door state for a call: the remote caller on the memory port (opened, what it received
  // so far cleared, its scripted keys kept), the sysop screen on the headless console with the
  // status bar off, the caller's terminal still to be detected (AnsiMode and ColourMode -1), logged
  // on now with `minutes` allowed.
  void ConnectCaller(int minutes = 120) {
    DoorResetState();
    port.Open();
    port.ClearSent();
    DoorState& d = Door();
    d.port = &port;
    d.console = &console;
    d.SysopConsole = true;
    d.LocalOnly = 0;
    d.LocalDisplay = -1;
    d.AnsiMode = -1;
    d.ColourMode = -1;
    d.StatusLineOff = 1;
    d.LastActivityMs = clock.MonotonicMs();
    d.DoorStartMs = clock.MonotonicMs();
    d.TimeAllowed = minutes;
    d.TimeLeft = minutes;
    d.DoorStartMinute = d.LogonMinute = MinuteOfDay();
  }

  // Local play: no caller's channel; the console is the player's screen and keyboard.
  void UseLocalPlay() {
    Door().port = nullptr;
    Door().LocalOnly = 1;
    Door().SysopConsole = true;
  }
  // A caller with no local screen (a BBS session whose terminal is the caller's channel).
  void UseNoConsole() {
    Door().console = nullptr;
    Door().SysopConsole = false;
  }
  // A plain (non-ANSI) caller.
  void UsePlainCaller() {
    Door().AnsiMode = 0;
    Door().ColourMode = 0;
  }

  // What the caller received since the last call, and clear it.
  std::string TakeSent() {
    std::string s = port.sent;
    port.ClearSent();
    return s;
  }
  // Runs `f` and tells whether it ended the session (DoorExit/DoorErrorTrap threw SessionEnd).
  template <typename F>
  bool EndsSession(F f) {
    try {
      f();
    } catch (const SessionEnd&) {
      return true;
    }
    return false;
  }
  // Runs `f`, which must end the session; returns the exit status (-1, and a failure, when the
  // session went on).
  template <typename F>
  int ExitStatus(F f) {
    try {
      f();
    } catch (const SessionEnd& e) {
      return e.status;
    }
    ADD_FAILURE() << "the session went on";
    return -1;
  }
  // The monotonic moment `ms` milliseconds after the test began (for scripted keys and hang-ups:
  // MemoryPort and HeadlessConsole take monotonic moments).
  int64_t At(int64_t ms) const { return start_ms_ + ms; }
  // Monotonic milliseconds since the test began.
  int64_t Elapsed() { return clock.MonotonicMs() - start_ms_; }
  // Writes a file in the temporary directory.
  void WriteFile(const std::string& name, std::string_view data) { WriteWholeFile(name, data); }

  CountingFakeClock clock{WallTime{2024, 3, 5, 10, 0, 0}};
  MemoryPort port;
  HeadlessConsole console;

 private:
  std::string old_cwd_, dir_;
  int64_t start_ms_ = 0;
};

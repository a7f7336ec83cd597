// The real brindlox started with a DOOR32.SYS named on the command line, as each Linux host
// writes it: the caller on the host's pty, or on the host's socket while stdio is /dev/null. An
// inherited socket the file does not mean is left alone, and the file is never written.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cctype>
#include <string>
#include <vector>

#include "e2e_util.h"
#include "platform/read_waiting.h"

namespace {

namespace fs = std::filesystem;
using e2e::kBuild;
using e2e::ReadFile;
using e2e::WriteFile;

constexpr int kClosedFd = 250;  // a descriptor number nobody has open

// brindlox started as a socket door: stdio on /dev/null, the caller's socket inherited.
class SocketRun {
 public:
  // The child inherits the door's socket end simply because nothing closes it before execl; only
  // descriptors 0 to 2 are replaced. `peer` is borrowed: the test that created the pair closes it.
  SocketRun(const fs::path& dir, const std::string& arg, int peer) : peer_(peer) {
    const std::string binary = kBuild + "/brindlox";
    pid_ = fork();
    if (pid_ == 0) {
      const int null_fd = open("/dev/null", O_RDWR);
      for (int fd = 0; fd <= 2; ++fd) dup2(null_fd, fd);
      if (chdir(dir.c_str()) != 0) _exit(126);
      unsetenv("BRINDLOX_PORT");
      setenv("TERM", "ansi", 1);
      execl(binary.c_str(), "brindlox", arg.c_str(), static_cast<char*>(nullptr));
      // _exit ends the forked copy without running the test program's own exit handlers. The codes
      // 126 and 127 reach the test through Wait(), so a failed chdir or execl does not look like a
      // clean end.
      _exit(127);
    }
  }
  // A failed ASSERT leaves the test early, so a door still running is killed and reaped here.
  // After Wait() has reaped it, exited_ prevents a signal to a process number that may have been
  // reused.
  ~SocketRun() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  // Searches only past the previous match, so each call needs text that came later. Text already
  // read matches without another read; the deadline is checked between reads.
  bool WaitFor(const std::string& text, int seconds = 15) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (output.find(text, seen_) == std::string::npos) {
      if (std::chrono::steady_clock::now() > end) return false;
      output += ReadWaiting(peer_, 100);
    }
    seen_ = output.find(text, seen_) + text.size();
    return true;
  }
  // Polls with WNOHANG so that a hanging door gives -1 after the deadline instead of blocking the
  // test. Death by a signal gives -1 as well. On a timeout exited_ stays false, which leaves the
  // kill to the destructor.
  int Wait(int seconds = 20) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      usleep(20000);
    }
    return -1;
  }
  std::string output;

 private:
  int peer_;
  pid_t pid_ = -1;
  bool exited_ = false;
  size_t seen_ = 0;
};

enum class Handle { kMinusOne, kZero, kSocket, kClosed };
// The channel the door is expected to use; it also picks how the test starts the door.
enum class Caller { kPty, kSocket };

struct HostRow {
  const char* host;
  const char* file_name;
  const char* eol;
  const char* comm;
  Handle handle;
  Caller caller;
  const char* name;  // line 6 (line 7, the alias, is "Sly")
  const char* node;
};

std::string HandleText(Handle h, int socket_fd) {
  switch (h) {
    case Handle::kMinusOne: return "-1";
    case Handle::kZero: return "0";
    case Handle::kSocket: return std::to_string(socket_fd);
    case Handle::kClosed: return std::to_string(kClosedFd);
  }
  return "";
}

std::string Door32Text(const HostRow& r, int socket_fd) {
  const std::vector<std::string> lines = {
      r.comm, HandleText(r.handle, socket_fd), "115200", "Host BBS 3.2", "7", r.name, "Sly",
      "50", "60", "1", r.node};
  std::string out;
  for (const std::string& l : lines) out += l + r.eol;
  return out;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Steps one character past each match, so overlapping matches count: "aa" occurs twice in "aaa".
size_t Count(const std::string& hay, const std::string& needle) {
  size_t n = 0;
  for (size_t p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1)) ++n;
  return n;
}

class Door32Session : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(kBuild + "/brindlox")) << "build the brindlox target first";
    dir_ = e2e::MakeTempDir("brindlox_door32");
    ASSERT_FALSE(dir_.empty());
    game_ = dir_ / "game";
    ASSERT_TRUE(e2e::MakeDemoGame(game_)) << "make_demo.sh failed";
    fs::create_directory(dir_ / "node1");
    WriteFile(game_ / "brindlox.cfg", "unused\nThe Scrap Heap BBS\nSam\nSysop\n");
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fs::path dir_, game_;
};

TEST_F(Door32Session, EachHostsFileStartsTheSessionOnTheChannelItMeans) {
  const HostRow rows[] = {
      {"Synchronet on its pty", "DOOR32.SYS", "\n", "0", Handle::kMinusOne, Caller::kPty,
       "Ann Pty", "3"},
      {"Synchronet socket door", "door32.sys", "\n", "2", Handle::kSocket, Caller::kSocket,
       "Bob Socket", "4"},
      {"ENiGMA older", "door32.sys", "\r\n", "2", Handle::kMinusOne, Caller::kPty, "Cy Enigma",
       "1"},
      {"ENiGMA newer", "door32.sys", "\r\n", "0", Handle::kZero, Caller::kPty, "Di Enigma", "2"},
      {"ENiGMA bridge", "door32.sys", "\r\n", "2", Handle::kClosed, Caller::kPty, "Ed Bridge",
       "5"},
      {"Mystic", "door32.sys", "\n", "2", Handle::kZero, Caller::kPty, "Flo Mystic", "6"},
      {"WWIV 5", "door32.sys", "\n", "0", Handle::kSocket, Caller::kPty, "Gus Wwiv", "7"},
      {"Talisman", "door32.sys", "\r\n", "0", Handle::kSocket, Caller::kPty, "Hal Talisman",
       "8"},
      {"Talisman older", "door32.sys", "\r\n", "2", Handle::kSocket, Caller::kPty, "Ivy Older",
       "9"},
  };
  for (const HostRow& r : rows) {
    SCOPED_TRACE(r.host);
    // The log checks below must see this row's session alone, above all the count of exactly one.
    for (const char* f : {"brindlox.log", "today.dat", "brindlox.ply"}) fs::remove(game_ / f);
    // The host's socket: the door gets one end (inherited), the test holds the caller's.
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    const int door_end = pair[0], peer = pair[1];
    // Without this flag the door would inherit a copy of the caller's end, and closing it here
    // would not read as a hang-up. door_end stays unflagged so that it survives execl.
    fcntl(peer, F_SETFD, FD_CLOEXEC);
    const fs::path drop = dir_ / "node1" / r.file_name;
    const std::string text = Door32Text(r, door_end);
    WriteFile(drop, text);
    // With an old modification time, even a rewrite of identical bytes shows up in the st_mtim
    // check.
    struct timespec old_times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, drop.c_str(), old_times, 0), 0);
    // Named in upper case: found without regard to case.
    const std::string arg = (dir_ / "node1").string() + "/" + Upper(r.file_name);

    if (r.caller == Caller::kSocket) {
      SocketRun caller(game_, arg, peer);
      ASSERT_TRUE(caller.WaitFor("\x1b[6n")) << caller.output;
      // Answers the door's cursor position request with row 1, column 1. The request is awaited
      // first, so the reply cannot arrive ahead of it.
      ASSERT_EQ(write(peer, "\x1b[1;1R", 6), 6);
      ASSERT_TRUE(caller.WaitFor("Continue")) << caller.output;
      close(peer);  // the caller hangs up
      EXPECT_EQ(caller.Wait(), 0);
      close(door_end);
    } else {
      // Bytes the host's socket holds for the door: none of them may be taken.
      ASSERT_EQ(write(peer, "UNTOUCHED", 9), 9);
      e2e::PtyRun caller(game_, {arg}, "ansi");
      caller.AnswerDetection();
      ASSERT_TRUE(caller.WaitFor("Continue")) << caller.output;
      caller.CloseMaster();
      EXPECT_EQ(caller.Wait(), 0) << caller.output;
      // The test still holds its own descriptor for the door's end, so unread bytes remain
      // readable after the door has exited.
      EXPECT_EQ(ReadWaiting(door_end, 0), "UNTOUCHED");
      EXPECT_EQ(ReadWaiting(peer, 0), "");  // nothing sent on it
      close(door_end);
      close(peer);
    }

    const std::string log = ReadFile(game_ / "brindlox.log");
    EXPECT_NE(log.find(Upper(r.name) + " entered the game. NODE:" + r.node), std::string::npos)
        << log;
    EXPECT_EQ(Count(log, "DOOR32.SYS comm type"), 1u) << log;
    const bool on_socket = r.caller == Caller::kSocket;
    // Checked both ways: the line must appear for the socket caller and be absent for a pty
    // caller.
    EXPECT_EQ(log.find("caller on descriptor") != std::string::npos, on_socket) << log;
    EXPECT_EQ(ReadFile(drop), text);
    struct stat st {};
    ASSERT_EQ(stat(drop.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
    // The next row may spell the name in another case, and a leftover file would then also match
    // the upper-case argument.
    fs::remove(drop);
  }
}

}  // namespace

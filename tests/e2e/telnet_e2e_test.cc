// The real brindlox on a raw telnet socket (BRINDLOX_PORT=telnet:3), played by Debian's own
// telnet client inside tmux, a UTF-8 terminal: single keys act at once, typed text shows once,
// and the screen is the UTF-8 picture of what a CP437 terminal shows for the same session. The
// CP437 terminal is a scripted client whose probe moves two columns; it receives the screen
// files' CP437 bytes as they are.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "e2e_util.h"
#include "telnet_caller.h"
#include "platform/console.h"

namespace {

namespace fs = std::filesystem;
using e2e::kBuild;
using e2e::ReadFile;
using e2e::WriteFile;
using e2e::Quote;
using e2e::Shell;


// A DOOR.SYS of 52 lines as a host writes it: a caller with 60 minutes, colour, node 1.
std::string DoorSys() {
  const char* lines[] = {
      "COM0:", "38400", "8", "1", "38400", "Y", "N", "N", "N", "Joe Caller", "Springfield, OR",
      "555-123-4567", "555-123-4567", "PASSWORD", "50", "17", "03/14/24", "3600", "60", "GR",
      "24", "Y", "", "", "12/31/99", "7", "Z", "3", "12", "0", "9999", "01/01/80",
      "/sbbs/data/", "/sbbs/data/", "Sam Sysop", "Joe", "00:00", "Y", "Y", "Y", "7", "0",
      "03/14/24", "13:05", "09:10", "0", "0", "100", "200", "a comment", "0", "0"};
  std::string out;
  for (const char* l : lines) out += std::string(l) + "\n";
  return out;
}

// The door on a socket: it listens on a loopback port and, once a client connects, runs
// brindlox with the connection as descriptor 3 (a raw telnet socket).
class DoorOnSocket {
 public:
  explicit DoorOnSocket(const fs::path& game) {
    listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (listen_ < 0 || bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        listen(listen_, 1) != 0 ||
        getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      return;
    port = ntohs(a.sin_port);
    pid_ = fork();
    if (pid_ == 0) {
      const int conn = accept(listen_, nullptr, nullptr);
      if (conn < 0 || dup2(conn, 3) != 3 || chdir(game.c_str()) != 0) _exit(126);
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
      setenv("BRINDLOX_PORT", "telnet:3", 1);
      setenv("BRINDLOX_SEED", "4242", 1);
      unsetenv("BRINDLOX_CHARSET");
      const std::string binary = kBuild + "/brindlox";
      execl(binary.c_str(), "brindlox", "door.cfg", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(listen_);
    listen_ = -1;
  }
  ~DoorOnSocket() {
    if (listen_ >= 0) close(listen_);
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  int port = 0;

 private:
  int listen_ = -1;
  pid_t pid_ = -1;
};

// A CP437 ANSI terminal on a TCP connection, drawn by the door's own screen model.
using Cp437Client = e2e::TelnetCaller<ScreenModel>;

// tmux's screen as text: each row decoded from UTF-8 into one code point per cell.
using Rows = std::vector<std::u32string>;

Rows DecodeCapture(const std::string& text) {
  Rows rows(1);
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      rows.emplace_back();
      ++i;
      continue;
    }
    char32_t cp = c;
    int len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    if (len > 1) cp = c & (0x3F >> (len - 1));
    for (int k = 1; k < len && i + k < text.size(); ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    i += len;
    rows.back().push_back(cp);
  }
  rows.resize(25);
  return rows;
}

// The CP437 terminal's screen in the same form: each cell's glyph as a code point.
Rows ModelRows(const ScreenModel& m) {
  Rows rows(25);
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) {
      const uint8_t ch = m.At(r, c).ch;
      rows[r - 1] += ch == 0 ? U' ' : DecodeCapture(Cp437ToUtf8(ch))[0][0];
    }
  }
  return rows;
}

std::u32string TrimRight(std::u32string s) {
  while (!s.empty() && s.back() == U' ') s.pop_back();
  return s;
}

std::string Ascii(const std::u32string& s) {
  std::string out;
  for (char32_t c : s) out += c < 128 ? static_cast<char>(c) : '?';
  return out;
}

class Tmux {
 public:
  explicit Tmux(fs::path socket) : socket_(std::move(socket)) {}
  ~Tmux() { Shell(Base() + "kill-server 2>/dev/null"); }
  void Start(const std::string& command) {
    Shell("env -u TMUX LANG=C.UTF-8 " + Base() + "-f /dev/null new-session -d -x 80 -y 25 " +
          Quote(command));
  }
  void Type(const std::string& literal) { Shell(Base() + "send-keys -t 0 -l " + Quote(literal)); }
  void Enter() { Shell(Base() + "send-keys -t 0 Enter"); }
  Rows Capture() { return DecodeCapture(Shell(Base() + "capture-pane -t 0 -p")); }
  bool WaitFor(const std::string& text, int seconds = 20) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    do {
      last = Capture();
      for (const std::u32string& row : last)
        if (Ascii(row).find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (std::chrono::steady_clock::now() < end);
    return false;
  }
  std::string Dump() const {
    std::string out;
    for (const std::u32string& row : last) out += Ascii(TrimRight(row)) + "\n";
    return out;
  }
  Rows last;

 private:
  std::string Base() const { return "tmux -u -S " + Quote(socket_.string()) + " "; }
  fs::path socket_;
};

class TelnetSession : public ::testing::Test {
 protected:
  void SetUp() override {
    if (Shell("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
    if (Shell("command -v telnet").empty()) GTEST_SKIP() << "no telnet client installed";
    ASSERT_TRUE(fs::exists(kBuild + "/brindlox")) << "build the brindlox target first";
    dir_ = e2e::MakeTempDir("brindlox_telnet");
    ASSERT_FALSE(dir_.empty());
    ASSERT_TRUE(e2e::MakeDemoGame(dir_ / "game")) << "make_demo.sh failed";
    WriteFile(dir_ / "DOOR.SYS", DoorSys());
    WriteFile(dir_ / "game" / "door.cfg",
              (dir_ / "DOOR.SYS").string() + "\nThe Scrap Heap BBS\nSam\nSysop\n");
    // A second game exactly like the first, for the same session played by the CP437 client.
    fs::copy(dir_ / "game", dir_ / "game437", fs::copy_options::recursive);
  }
  void TearDown() override {
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }
  fs::path dir_;
};

void ExpectSameScreen(const Rows& utf8, const Rows& cp437, const std::string& what) {
  for (int r = 0; r < 25; ++r)
    EXPECT_EQ(TrimRight(utf8[r]), TrimRight(cp437[r]))
        << what << ", row " << r + 1 << ":\n  tmux:  " << Ascii(TrimRight(utf8[r]))
        << "\n  cp437: " << Ascii(TrimRight(cp437[r]));
}

TEST_F(TelnetSession, DebiansTelnetPlaysWithSingleKeysAndTheArtDrawnRight) {
  // The session on the CP437 client first: its screens are what the UTF-8 one must show.
  Rows titleCp437, menuCp437;
  std::string received;
  {
    DoorOnSocket door(dir_ / "game437");
    ASSERT_GT(door.port, 0);
    Cp437Client client = Cp437Client::ToPort(door.port);
    ASSERT_TRUE(client.Connected());
    ASSERT_TRUE(client.WaitFor("There are currently")) << client.data;
    client.Settle();
    titleCp437 = ModelRows(client.screen);
    ASSERT_NO_FATAL_FAILURE(e2e::SignUpFromTitle(client, "Joey"));
    menuCp437 = ModelRows(client.screen);
    received = client.data;
  }
  // The CP437 client got the title's screen file byte for byte, line by line.
  const std::string title = ReadFile(dir_ / "game" / "vorn.011");
  ASSERT_FALSE(title.empty());
  for (size_t at = 0, end; at < title.size(); at = end + 2) {
    end = std::min(title.find("\r\n", at), title.size());
    const std::string line = title.substr(at, end - at);
    EXPECT_NE(received.find(line), std::string::npos) << "title line missing: " << line;
  }

  DoorOnSocket door(dir_ / "game");
  ASSERT_GT(door.port, 0);
  Tmux tmux(dir_ / "tmux.sock");
  tmux.Start("telnet 127.0.0.1 " + std::to_string(door.port) + "; sleep 600");
  ASSERT_TRUE(tmux.WaitFor("There are currently")) << tmux.Dump();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ExpectSameScreen(tmux.Capture(), titleCp437, "the title");

  tmux.Enter();
  ASSERT_TRUE(tmux.WaitFor("alias name")) << tmux.Dump();
  tmux.Type("Joey");
  ASSERT_TRUE(tmux.WaitFor("Joey")) << tmux.Dump();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const std::string screen = tmux.Dump();
  EXPECT_EQ(screen.find("Joey"), screen.rfind("Joey")) << screen;  // shown once: no local echo
  EXPECT_EQ(screen.find("JJ"), std::string::npos) << screen;
  tmux.Enter();
  ASSERT_TRUE(tmux.WaitFor("Continue")) << tmux.Dump();
  tmux.Enter();
  ASSERT_TRUE(tmux.WaitFor("Happy with your stats")) << tmux.Dump();
  tmux.Type("y");  // no Enter: the key acts by itself
  ASSERT_TRUE(tmux.WaitFor("Message Menu")) << tmux.Dump();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ExpectSameScreen(tmux.Capture(), menuCp437, "the main menu");
}

}  // namespace

// The caller's terminal as a PC console draws it (NUL a blank cell, a wrap at once after column
// 80): the terminal model itself, every installed screen shown through the door to it, and the
// real brindlox played on a TCP telnet socket (which has TCP_NODELAY while the door holds it).
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "door/door.h"
#include "door/door_state.h"
#include "e2e_util.h"
#include "pc_console.h"
#include "platform/port.h"
#include "platform/loopback_connection.h"
#include "platform/read_waiting.h"
#include "telnet_caller.h"

namespace {

namespace fs = std::filesystem;
using e2e::PcConsole;

// ---- The terminal model, against hand-made pictures ----

TEST(PcConsoleModel, DrawsNulAsACellAndWrapsAtOnceAfterColumn80) {
  struct Case {
    const char* what;
    std::string bytes;
    int row;                      // where `text` is expected
    std::string text;             // the start of that row
    int cursorRow, cursorCol;
  };
  const std::string e = "\x1b";
  const Case cases[] = {
      {"NUL takes a cell", std::string("a\0b", 3), 1, "a b", 1, 4},
      {"79 columns, CR LF", std::string(79, 'x') + "\r\nnext", 2, "next", 2, 5},
      {"80 columns wrap at once: CR LF adds an empty row",
       std::string(80, 'x') + "\r\nnext", 3, "next", 3, 5},
      {"79 columns and a NUL are 80", std::string(79, 'x') + std::string(1, '\0') + "\r\nn", 3,
       "n", 3, 2},
      {"positions, moves and colours", e + "[5;10Hab" + e + "[1;33;44m" + e + "[3Cc" + e + "[2Dd",
       5, std::string(9, ' ') + "ab  dc ", 5, 15},
      {"clear and home, form feed", "old" + e + "[2Jn" + "\f" + "m", 1, "m ", 1, 2},
      {"erase to the end of the line", "abcdef" + e + "[1;3H" + e + "[K", 1, "ab    ", 1, 3},
      {"an unknown query is dropped", e + "[!" + e + "[6nz", 1, "z", 1, 2},
      {"the bottom row scrolls", e + "[25;1Hlast\r\nnew", 24, "last", 25, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PcConsole t;
    t.Write(c.bytes);
    EXPECT_EQ(t.Row(c.row).substr(0, c.text.size()), c.text);
    EXPECT_EQ(t.CursorRow(), c.cursorRow);
    EXPECT_EQ(t.CursorCol(), c.cursorCol);
  }
}

// ---- Every installed screen through the door ----

// One line of a screen file as a cleared PC screen shows it: colours take no cell, a cursor
// forward leaves blanks, a cursor back steps back; the row's own position is where it starts.
std::string Drawn(const std::string& line) {
  std::string out;
  size_t col = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '\x1b') {
      if (out.size() <= col) out.resize(col + 1, ' ');
      out[col++] = line[i];
      continue;
    }
    size_t end = i + 2;
    while (end < line.size() && !std::isalpha(static_cast<unsigned char>(line[end]))) ++end;
    const int n = std::max(1, std::atoi(line.substr(i + 2, end - i - 2).c_str()));
    if (line[end] == 'C') col += static_cast<size_t>(n);
    if (line[end] == 'D') col -= std::min(col, static_cast<size_t>(n));
    if (line[end] == 'H') col = 0;
    i = end;
  }
  return out;
}

std::vector<std::string> FileLines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find("\r\n", at), text.size());
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

TEST(PcConsoleScreens, EveryInstalledScreenKeepsEachFrameRowOnItsOwnRow) {
  const fs::path install = e2e::kSource + "/install";
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  const fs::path old = fs::current_path();
  fs::current_path(install);  // the door finds the screens where the game would
  DoorResetState();
  PortChoice choice;
  choice.kind = PortChoice::Kind::kDescriptor;
  choice.fd = pair[0];
  choice.charset = CallerCharset::kCp437;
  std::unique_ptr<Port> port = MakePort(choice);
  ASSERT_TRUE(port->Open());
  DoorState& d = Door();
  d.port = port.get();
  d.LocalOnly = 0;
  d.LocalDisplay = 0;
  size_t screens = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(install)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("vorn", 0) != 0 || name == "vorn.dat") continue;
    SCOPED_TRACE(name);
    ++screens;
    const bool plain = name.rfind("vorna.", 0) == 0;
    d.AnsiMode = d.ColourMode = plain ? 0 : -1;
    const std::vector<std::string> lines = FileLines(e2e::ReadFile(e.path()));
    // The game sends its two plain screens of 21 lines raw: the paged display would pause.
    if (plain && lines.size() >= 21) {
      DoorCls(0);
      DoorShowRaw(name, 0, 1);
    } else {
      DoorShowFile(name, 0, 1);
    }
    DoorFlushOutput();
    PcConsole terminal;
    terminal.Write(ReadWaiting(pair[1]));
    for (size_t r = 0; r < lines.size(); ++r) {
      std::string want = Drawn(lines[r]);
      want.resize(PcConsole::kCols, ' ');
      EXPECT_EQ(terminal.Row(static_cast<int>(r + 1)), want) << "row " << r + 1;
    }
    for (int r = static_cast<int>(lines.size()) + 1; r <= PcConsole::kRows; ++r)
      EXPECT_EQ(terminal.Row(r), std::string(PcConsole::kCols, ' ')) << "row " << r;
  }
  EXPECT_GE(screens, 40u);
  port->Close();
  DoorResetState();
  fs::current_path(old);
  close(pair[0]);
  close(pair[1]);
}

// ---- The real door on a TCP telnet socket ----

int NoDelay(int fd) {
  int v = -1;
  socklen_t len = sizeof v;
  getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &v, &len);
  return v;
}

// The frame of screen file `text` (its CP437 drawing characters) on the rows it was drawn for.
void ExpectFrameOnItsRows(const PcConsole& screen, const std::string& text, const char* what) {
  const std::vector<std::string> lines = FileLines(text);
  for (size_t r = 0; r < lines.size(); ++r) {
    const std::string want = Drawn(lines[r]);
    const std::string got = screen.Row(static_cast<int>(r + 1));
    for (size_t c = 0; c < want.size(); ++c) {
      const auto ch = static_cast<unsigned char>(want[c]);
      if (ch >= 0xB3 && ch <= 0xDA) {  // box drawing
        EXPECT_EQ(got[c], want[c]) << what << ", row " << r + 1 << ", column " << c + 1;
      }
    }
  }
}

TEST(PcConsoleSession, TheRealDoorOnATelnetSocketDrawsTheTitleAndTheMenuRowByRow) {
  ASSERT_TRUE(fs::exists(e2e::kBuild + "/brindlox")) << "build the brindlox target first";
  const fs::path dir = e2e::MakeTempDir("brindlox_pc");
  ASSERT_FALSE(dir.empty());
  const fs::path game = dir / "game";
  ASSERT_TRUE(e2e::MakeDemoGame(game));
  std::string doorSys;
  for (const char* l :
       {"COM0:", "38400", "8", "1", "38400", "Y", "N", "N", "N", "Pc Caller", "Springfield",
        "555", "555", "PW", "50", "17", "03/14/24", "3600", "60", "GR", "24"})
    doorSys += std::string(l) + "\r\n";
  e2e::WriteFile(dir / "DOOR.SYS", doorSys);
  e2e::WriteFile(game / "door.cfg", (dir / "DOOR.SYS").string() + "\nBBS\nSam\nSysop\n");

  int host = -1, caller = -1;
  ASSERT_TRUE(LoopbackConnection(host, caller));
  ASSERT_EQ(NoDelay(host), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    if (dup2(host, 3) != 3 || chdir(game.c_str()) != 0) _exit(126);
    const int null = open("/dev/null", O_RDWR);
    for (int fd = 0; fd <= 2; ++fd) dup2(null, fd);
    setenv("BRINDLOX_PORT", "telnet:3", 1);
    unsetenv("BRINDLOX_CHARSET");
    const std::string binary = e2e::kBuild + "/brindlox";
    execl(binary.c_str(), "brindlox", "door.cfg", static_cast<char*>(nullptr));
    _exit(127);
  }
  e2e::TelnetCaller<PcConsole> pc(caller);  // a PC console on the caller's end
  ASSERT_TRUE(pc.WaitFor("There are currently")) << pc.data;
  pc.Settle();
  EXPECT_EQ(NoDelay(host), 1);  // the same socket as the door's: Nagle is off while it plays
  ExpectFrameOnItsRows(pc.screen, e2e::ReadFile(game / "vorn.011"), "the title");
  ASSERT_NO_FATAL_FAILURE(e2e::SignUpFromTitle(pc, "Pcee"));
  // The menu's frame, and a value the door prints by position inside it.
  ExpectFrameOnItsRows(pc.screen, e2e::ReadFile(game / "vorn.001"), "the main menu");
  EXPECT_EQ(pc.screen.Row(20).substr(54, 6), " v1.10");
  pc.HangUp();  // at the menu
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_EQ(NoDelay(host), 0);  // the host's setting back
  close(host);
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace

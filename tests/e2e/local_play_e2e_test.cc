// Local play of the real brindlox in the demo game directory that `make play` builds, read back
// through tmux's own terminal: the logon, a new player and the main menu's panel, the quit with
// its offers and the bulletins, and the terminal handed back as it was found.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "e2e_util.h"

namespace {

namespace fs = std::filesystem;

using e2e::kBuild;
using e2e::ReadFile;
using e2e::Quote;
using e2e::Shell;


// One screen cell as the terminal shows it: the character and its PC colours.
struct Cell {
  char32_t ch = U' ';
  int fg = 7, bg = 0;
};
using Screen = std::vector<std::vector<Cell>>;  // [row - 1][col - 1], 25 x 80

// Decodes tmux's capture with colours (-e): UTF-8 characters, one cell each, and the SGR
// sequences between them.
Screen ParseCapture(const std::string& text) {
  static constexpr int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  Screen screen(25, std::vector<Cell>(80));
  int fg = 7, bg = 0;
  bool bold = false;
  size_t row = 0, col = 0;
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      ++row, col = 0, ++i;
      continue;
    }
    if (c == 0x1b && i + 1 < text.size() && text[i + 1] == '[') {
      size_t end = text.find_first_of("ABCDEFGHJKSTfmhlr", i + 2);
      if (end == std::string::npos) break;
      if (text[end] == 'm') {
        std::vector<int> params{0};
        for (size_t k = i + 2; k < end; ++k) {
          if (text[k] == ';') params.push_back(0);
          else params.back() = params.back() * 10 + (text[k] - '0');
        }
        for (size_t k = 0; k < params.size(); ++k) {
          int p = params[k];
          if (p == 0) fg = 7, bg = 0, bold = false;
          else if (p == 1) bold = true;
          else if (p == 22) bold = false;
          else if (p >= 30 && p <= 37) fg = kAnsiToPc[p - 30];
          else if (p == 39) fg = 7;
          else if (p >= 40 && p <= 47) bg = kAnsiToPc[p - 40];
          else if (p == 49) bg = 0;
          else if (p >= 90 && p <= 97) fg = kAnsiToPc[p - 90] + 8;
          else if (p == 38 || p == 48) k += 2;  // 256-colour forms are not used by the door
        }
      }
      i = end + 1;
      continue;
    }
    char32_t cp = c;
    int len = 1;
    if (c >= 0xF0) cp = c & 0x07, len = 4;
    else if (c >= 0xE0) cp = c & 0x0F, len = 3;
    else if (c >= 0xC0) cp = c & 0x1F, len = 2;
    for (int k = 1; k < len && i + k < text.size(); ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    i += len;
    if (row < 25 && col < 80) {
      Cell& cell = screen[row][col];
      cell.ch = cp;
      cell.fg = (fg & 7) + ((bold || fg > 7) ? 8 : 0);
      cell.bg = bg;
    }
    ++col;
  }
  return screen;
}

// The text of `len` cells from (row, col); characters beyond ASCII read as '?'.
std::string TextAt(const Screen& s, int row, int col, int len) {
  std::string out;
  for (int c = col; c < col + len && c <= 80; ++c) {
    char32_t ch = s[row - 1][c - 1].ch;
    out += ch < 128 ? static_cast<char>(ch) : '?';
  }
  return out;
}

std::string RowText(const Screen& s, int row) {
  std::string t = TextAt(s, row, 1, 80);
  return t.substr(0, t.find_last_not_of(' ') + 1);
}

// A private tmux server of its own (own socket, no user configuration) holding one 80 x 25
// window in which the game runs.
class Tmux {
 public:
  explicit Tmux(fs::path socket) : socket_(std::move(socket)) {}
  ~Tmux() { Shell(Base() + "kill-server 2>/dev/null"); }

  void Start(const std::string& command) {
    Shell("env -u TMUX " + Base() + "-f /dev/null new-session -d -x 80 -y 25 " + Quote(command));
  }
  void Type(const std::string& literal) { Shell(Base() + "send-keys -t 0 -l " + Quote(literal)); }
  void Enter() { Shell(Base() + "send-keys -t 0 Enter"); }
  Screen Capture() { return ParseCapture(Shell(Base() + "capture-pane -t 0 -p -e")); }

  // Waits until `text` stands somewhere on the screen (on `row` when given).
  bool WaitFor(const std::string& text, int row = 0, int seconds = 20) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    do {
      last = Capture();
      for (int r = 1; r <= 25; ++r) {
        if ((row == 0 || r == row) && RowText(last, r).find(text) != std::string::npos) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (std::chrono::steady_clock::now() < end);
    return false;
  }
  std::string Dump() const {
    std::string out;
    for (int r = 1; r <= 25; ++r) out += RowText(last, r) + "\n";
    return out;
  }

  Screen last;

 private:
  std::string Base() const { return "tmux -u -S " + Quote(socket_.string()) + " "; }
  fs::path socket_;
};

std::string Today() {
  std::time_t now = std::time(nullptr);
  char buf[16];
  std::strftime(buf, sizeof buf, "%m-%d-%Y", std::localtime(&now));
  return buf;
}

int32_t LongAt(const std::string& record, size_t at) {
  uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(static_cast<uint8_t>(record[at + i])) << (8 * i);
  return static_cast<int32_t>(u);
}

int64_t CurrencyAt(const std::string& record, size_t at) {
  uint64_t u = 0;
  for (int i = 0; i < 8; ++i) u |= static_cast<uint64_t>(static_cast<uint8_t>(record[at + i])) << (8 * i);
  return static_cast<int64_t>(u);
}

void PutText(std::string& record, size_t at, const std::string& text, size_t width) {
  std::string field = text.substr(0, width);
  field.resize(width, ' ');
  record.replace(at, width, field);
}

void PutBytes(std::string& record, size_t at, uint64_t v, int n) {
  for (int i = 0; i < n; ++i) record[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

class LocalPlay : public ::testing::Test {
 protected:
  void SetUp() override {
    if (Shell("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
    ASSERT_TRUE(fs::exists(kBuild + "/brindlox")) << "build the brindlox target first";
    dir_ = e2e::MakeTempDir("brindlox_play");
    ASSERT_FALSE(dir_.empty());
    demo_ = dir_ / "demo";
    // The demo game exactly as `make play` makes it before it starts the game there.
    ASSERT_TRUE(e2e::MakeDemoGame(demo_)) << "make_demo.sh failed";
    tmux_ = std::make_unique<Tmux>(dir_ / "tmux.sock");
  }
  void TearDown() override {
    tmux_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Starts `brindlox LOCAL` in the demo directory; the terminal's modes are kept before and
  // after, and the exit status is shown when the game has ended.
  void StartGame() {
    std::ofstream(dir_ / "run.sh")
        << "cd " << Quote(demo_.string()) << " || exit 1\n"
        << "stty -g > ../stty.before\n"
        << "LANG=C.UTF-8 LC_ALL=C.UTF-8 " << Quote(kBuild + "/brindlox") << " LOCAL\n"
        << "status=$?\n"
        << "stty -g > ../stty.after\n"
        << "echo \"[exit $status]\"\n"
        << "exec sleep 600\n";
    tmux_->Start("sh " + Quote((dir_ / "run.sh").string()));
  }

  void LogOn(const std::string& name, const std::string& node) {
    ASSERT_TRUE(tmux_->WaitFor("Logon Name (Real Name):", 1)) << tmux_->Dump();
    tmux_->Type(name);
    tmux_->Enter();
    ASSERT_TRUE(tmux_->WaitFor("Node Number:")) << tmux_->Dump();
    tmux_->Type(node);
    tmux_->Enter();
  }

  // After the game has ended: its exit status and the terminal modes given back unchanged.
  void ExpectCleanExit() {
    ASSERT_TRUE(tmux_->WaitFor("[exit 0]")) << tmux_->Dump();
    EXPECT_EQ(ReadFile(dir_ / "stty.after"), ReadFile(dir_ / "stty.before"));
    // The sysop's status bar does not stay behind on the shell's screen.
    for (int row = 24; row <= 25; ++row) {
      EXPECT_EQ(RowText(tmux_->last, row).find("PAT TESTER"), std::string::npos) << tmux_->Dump();
    }
  }

  std::string Setting(int line) {
    std::ifstream in(demo_ / "sysop.cfg");
    std::string text;
    for (int i = 0; i < line; ++i) std::getline(in, text);
    if (!text.empty() && text.back() == '\r') text.pop_back();
    return text;
  }

  fs::path dir_, demo_;
  std::unique_ptr<Tmux> tmux_;
};

TEST_F(LocalPlay, DemoGameStartsAtTheLogonPrompt) {
  StartGame();
  ASSERT_TRUE(tmux_->WaitFor("Logon Name (Real Name):", 1)) << tmux_->Dump();
  EXPECT_EQ(RowText(tmux_->last, 1), "Logon Name (Real Name):");
}

// The values a menu panel row must show at column 48, yellow on red.
struct PanelRow {
  int row;
  std::string text;
};

void ExpectPanel(const Screen& s, const std::vector<PanelRow>& rows) {
  for (const PanelRow& p : rows) {
    SCOPED_TRACE("menu row " + std::to_string(p.row) + ": " + RowText(s, p.row));
    EXPECT_EQ(TextAt(s, p.row, 48, static_cast<int>(p.text.size())), p.text);
    EXPECT_EQ(TextAt(s, p.row, 47, 1), " ");  // the value never runs into its label
    EXPECT_EQ(s[p.row - 1][47].fg, 14);
    EXPECT_EQ(s[p.row - 1][47].bg, 4);
  }
}

TEST_F(LocalPlay, NewPlayerReachesTheMenuAndQuitsWithTheBulletinsWritten) {
  StartGame();
  LogOn("Pat Tester", "1");

  // The title: version, entries left (3 a day, this one counted), game starts, player count.
  ASSERT_TRUE(tmux_->WaitFor("There are currently 0 players in the game!", 22)) << tmux_->Dump();
  Screen title = tmux_->last;
  EXPECT_EQ(TextAt(title, 8, 15, 6), " v1.10");
  EXPECT_EQ(TextAt(title, 14, 74, 2), "2 ");
  EXPECT_EQ(TextAt(title, 15, 70, 2), "1 ");
  EXPECT_EQ(RowText(title, 22), std::string(18, ' ') + "There are currently 0 players in the game!");
  EXPECT_EQ(title[7][14].fg, 15);
  EXPECT_EQ(title[13][73].fg, 14);
  tmux_->Enter();

  // Creation: the alias prompt over its dots at row 15, then the rolls at column 56.
  ASSERT_TRUE(tmux_->WaitFor("Please enter your alias name: ..................", 15))
      << tmux_->Dump();
  EXPECT_EQ(TextAt(tmux_->last, 15, 10, 30), "Please enter your alias name: ");
  tmux_->Type("rusty nail");
  tmux_->Enter();
  ASSERT_TRUE(tmux_->WaitFor("Press <ENTER> to Continue", 23)) << tmux_->Dump();
  tmux_->Enter();
  ASSERT_TRUE(tmux_->WaitFor("Happy with your stats", 15)) << tmux_->Dump();
  Screen created = tmux_->last;
  EXPECT_EQ(TextAt(created, 10, 56, 10), "RUSTY NAIL");
  std::vector<std::string> rolled;
  for (int row = 4; row <= 8; ++row) {
    std::string value = TextAt(created, row, 56, 2);
    EXPECT_GE(std::stoi(value), 10) << "row " << row;
    EXPECT_LE(std::stoi(value), 25) << "row " << row;
    EXPECT_EQ(created[row - 1][55].fg, 14);
    EXPECT_EQ(created[row - 1][55].bg, 4);
    rolled.push_back(value);
  }
  tmux_->Type("y");

  // The main menu: the panel holds the accepted roll in its own order and the fresh player.
  ASSERT_TRUE(tmux_->WaitFor("RUSTY NAIL", 15)) << tmux_->Dump();
  ASSERT_TRUE(tmux_->WaitFor(" v1.10", 20)) << tmux_->Dump();
  Screen menu = tmux_->last;
  ExpectPanel(menu, {
                        {5, "$2,000 "},
                        {6, "$ "},
                        {7, "$2,000 "},
                        {9, rolled[0] + " "},   // scrounge
                        {10, rolled[1] + " "},  // charisma
                        {11, rolled[2] + " "},  // kismet
                        {12, rolled[3] + " "},  // pilfer
                        {13, rolled[4] + " "},  // bargain
                        {15, "RUSTY NAIL "},
                        {16, "0 of " + Setting(6) + " "},
                        {17, "0 of 30 "},
                        {18, "10 "},
                    });
  EXPECT_EQ(TextAt(menu, 15, 12, 12), "Message Menu");
  EXPECT_EQ(TextAt(menu, 20, 55, 6), " v1.10");

  // The record as written: the stats shown are the ones stored.
  std::string record = ReadFile(demo_ / "brindlox.ply");
  ASSERT_EQ(record.size(), 1711u);
  EXPECT_EQ(record.substr(0, 10), "PAT TESTER");
  EXPECT_EQ(LongAt(record, 104), std::stoi(rolled[0]));  // Scrounge
  EXPECT_EQ(LongAt(record, 108), std::stoi(rolled[1]));  // Charisma
  EXPECT_EQ(LongAt(record, 100), std::stoi(rolled[2]));  // Kismet
  EXPECT_EQ(LongAt(record, 112), std::stoi(rolled[3]));  // Pilfer
  EXPECT_EQ(LongAt(record, 96), std::stoi(rolled[4]));   // Bargain
  EXPECT_EQ(record.substr(1536, 3), "1  ");              // online on node 1

  // Quit: nothing to conceal, no weapon to prime, straight to the scores.
  tmux_->Type("q");
  ASSERT_TRUE(tmux_->WaitFor("Would you like to view the TOP TEN (Y/N)", 7)) << tmux_->Dump();
  EXPECT_EQ(RowText(tmux_->last, 1), std::string(31, ' ') + "Checking Scores");
  tmux_->Type("n");
  ASSERT_TRUE(tmux_->WaitFor("Returning you to DOS")) << tmux_->Dump();
  ExpectCleanExit();

  record = ReadFile(demo_ / "brindlox.ply");
  EXPECT_EQ(record.substr(1536, 3), "999");
  EXPECT_EQ(record.substr(78, 10), Today());
  // Bulletins at the paths of sysop.cfg lines 1 and 2, and the local copy of the colour one.
  const std::string colour = ReadFile(demo_ / Setting(1));
  const std::string plain = ReadFile(demo_ / Setting(2));
  EXPECT_NE(colour.find("\x1b[6H\x1b[10C\x1b[36m1.] \x1b[37mRUSTY NAIL            $2,000\r\n"),
            std::string::npos);
  EXPECT_EQ(ReadFile(demo_ / "local.bul"), colour);
  EXPECT_NE(plain.find("\r\n          1.] RUSTY NAIL            $2,000\r\n"
                       "          2.] NOBODY                $\r\n"),
            std::string::npos);
  EXPECT_NE(plain.find("           High Score: $2,000 by RUSTY NAIL on " + Today() + "\r\n"),
            std::string::npos);
  const std::string log = ReadFile(demo_ / "brindlox.log");
  EXPECT_NE(log.find(" PAT TESTER entered the game. NODE:1\r\n"), std::string::npos);
  EXPECT_NE(log.find(" PAT TESTER EXITS the game.\r\n"), std::string::npos);
}

// A player who was in earlier today, with one item worth $1,000 and a weapon of level 3.
std::string ReturningPlayer() {
  std::string r(1711, '\0');
  PutText(r, 0, "PAT TESTER", 50);
  PutText(r, 50, "RUSTY NAIL", 20);
  PutBytes(r, 70, 2000 * 10000ull, 8);
  PutText(r, 78, Today(), 10);
  PutBytes(r, 88, 10 * 10000ull, 8);
  for (size_t at = 96; at < 116; at += 4) PutBytes(r, at, 15, 4);
  for (int i = 0; i <= 10; ++i) PutText(r, 120 + 10 * i, "0", 10);
  PutText(r, 120 + 10 * 10, "3", 10);
  for (int i = 0; i <= 30; ++i) PutText(r, 230 + 30 * i, "EMPTY", 30);
  PutText(r, 230 + 30, "ALTERNATOR", 30);
  PutBytes(r, 1160 + 4, 50, 4);
  PutBytes(r, 1284 + 8, 1000 * 10000ull, 8);
  PutText(r, 1536, "999", 3);
  return r;
}

TEST_F(LocalPlay, ReturningPlayerConcealsAndPrimesOnTheWayOut) {
  std::ofstream(demo_ / "brindlox.ply", std::ios::binary) << ReturningPlayer();
  // Today's maintenance has already run, so the record reaches the menu as it was left.
  std::string score = ReadFile(demo_ / "brindlox.dat");
  size_t line6 = 0;
  for (int i = 0; i < 5; ++i) line6 = score.find("\r\n", line6) + 2;
  score.replace(line6, score.find("\r\n", line6) - line6, "\"" + Today() + "\"");
  std::ofstream(demo_ / "brindlox.dat", std::ios::binary) << score;
  StartGame();
  LogOn("pat tester", "2");
  ASSERT_TRUE(tmux_->WaitFor("There are currently 1 players in the game!", 22)) << tmux_->Dump();
  tmux_->Enter();

  // Back the same day: no wages, straight to the menu.
  ASSERT_TRUE(tmux_->WaitFor("RUSTY NAIL", 15)) << tmux_->Dump();
  ASSERT_TRUE(tmux_->WaitFor(" v1.10", 20)) << tmux_->Dump();  // the last thing drawn
  ExpectPanel(tmux_->last, {{5, "$2,000 "}, {17, "1 of 30 "}, {18, "10 "}});

  tmux_->Type("q");
  // Conceal: a tenth of $1,000 at 9,36; prime at level 3: $150 at 13,58.
  ASSERT_TRUE(tmux_->WaitFor("$100", 9)) << tmux_->Dump();
  EXPECT_EQ(TextAt(tmux_->last, 9, 36, 5), "$100 ");
  EXPECT_EQ(tmux_->last[8][35].fg, 14);
  tmux_->Type("y");
  ASSERT_TRUE(tmux_->WaitFor("$150", 13)) << tmux_->Dump();
  EXPECT_EQ(TextAt(tmux_->last, 13, 58, 5), "$150 ");
  tmux_->Type("y");
  ASSERT_TRUE(tmux_->WaitFor("Would you like to view the TOP TEN (Y/N)", 7)) << tmux_->Dump();
  tmux_->Type("y");
  ASSERT_TRUE(tmux_->WaitFor("RUSTY NAIL            $1,750", 6)) << tmux_->Dump();
  tmux_->Enter();
  ASSERT_TRUE(tmux_->WaitFor("Returning you to DOS")) << tmux_->Dump();
  ExpectCleanExit();

  const std::string record = ReadFile(demo_ / "brindlox.ply");
  ASSERT_EQ(record.size(), 1711u);
  EXPECT_EQ(CurrencyAt(record, 70), 1750 * 10000ll);
  EXPECT_EQ(record.substr(120 + 20, 10), "CONCEAL   ");
  EXPECT_EQ(record.substr(120 + 60, 10), "PRIME     ");
  EXPECT_EQ(record.substr(1536, 3), "999");
}

}  // namespace

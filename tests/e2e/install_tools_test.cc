// Runs the installation tools as a new user's `make play` does: mkitems builds vorn.dat from an
// item list with the adding rules, score_reset writes a fresh score file, make_demo.sh prepares
// the demo game directory once and never touches a game in progress.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "data/item_db.h"
#include "data/settings.h"
#include "data/values.h"
#include "e2e_util.h"

namespace {

const std::string kBin = BRINDLOX_BINARY_DIR;
const std::string kSrc = BRINDLOX_SOURCE_DIR;

class InstallTools : public e2e::InTempDir {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    for (const char* tool : {"mkitems", "score_reset"})
      ASSERT_EQ(access((kBin + "/" + tool).c_str(), X_OK), 0) << "build the " << tool << " target";
  }
  // Runs a command in the test directory; returns its exit status, stderr in `err`.
  int Run(const std::string& cmd, std::string* err = nullptr) {
    int rc = e2e::RunCaptured(cmd);
    if (err) *err = Read("err.txt");
    return rc;
  }
  static std::string Read(const std::string& name) { return e2e::ReadFile(name); }
  static void Write(const std::string& name, const std::string& text) {
    e2e::WriteFile(name, text);
  }
};

// A record as the item database holds it: 30 bytes of blank-padded name, then the price in
// ten-thousandths as 8 little-endian bytes.
std::string Record(std::string name, std::string price_bytes) {
  name.resize(30, ' ');
  return name + price_bytes;
}

TEST_F(InstallTools, MkitemsBuildsTheDatabaseByteForByte) {
  Write("list.txt",
        "# a comment\r\n"
        "tire iron|5\r\n"
        "\r\n"
        "  BRASS BELL  | 12.5\n"
        "ABCDEFGHIJKLMNOPQRSTUVWXYZ ABC|0.0001\n");
  ASSERT_EQ(Run(kBin + "/mkitems list.txt vorn.dat"), 0) << Read("err.txt");
  std::string expected =
      Record("TIRE IRON", std::string("\x50\xC3\x00\x00\x00\x00\x00\x00", 8)) +          // 50000
      Record("BRASS BELL", std::string("\x48\xE8\x01\x00\x00\x00\x00\x00", 8)) +         // 125000
      Record("ABCDEFGHIJKLMNOPQRSTUVWXYZ ABC", std::string("\x01\x00\x00\x00\x00\x00\x00\x00", 8));
  EXPECT_EQ(Read("vorn.dat"), expected);
}

TEST_F(InstallTools, MkitemsRefusesABadListWithStatusOneAndNoDatabase) {
  struct Case { const char* list; const char* says; };
  const Case cases[] = {
      {"PIPE|10\nPipe|3\n", "duplicate"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ ABCD|5\n", "longer than 30"},
      {"PIPE|0\n", "not above zero"},
      {"PIPE|-5\n", "not a number"},
      {"PIPE|ten\n", "not a number"},
      {"PIPE 10\n", "NAME|PRICE"},
      {" |10\n", "no name"},
      {"999|10\n", "quit word"},
      {"# nothing but a comment\n", "no item"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    Write("list.txt", c.list);
    Write("vorn.dat", "old");
    std::string err;
    EXPECT_EQ(Run(kBin + "/mkitems list.txt vorn.dat", &err), 1);
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
    EXPECT_NE(err.find("list.txt:"), std::string::npos) << "names the line: " << err;
    EXPECT_EQ(Read("vorn.dat"), "old") << "a failed build leaves the old database";
  }
}

TEST_F(InstallTools, ScoreResetWritesTheResetValuesForToday) {
  ASSERT_EQ(Run(kBin + "/score_reset"), 0) << Read("err.txt");
  std::string today = TodayText();
  EXPECT_EQ(Read("brindlox.dat"),
            "\"NOBODY\"\r\n0\r\n\"" + today + "\"\r\n\"NOBODY\"\r\n0\r\n\"01-01-94\"\r\n" +
                std::to_string(std::stoi(today.substr(0, 2))) + "\r\n");
}

TEST_F(InstallTools, MakeDemoPreparesAReadyGameOnceAndLeavesAGameInProgress) {
  const std::string cmd = "sh " + kSrc + "/tools/make_demo.sh " + kBin + " demo";
  ASSERT_EQ(Run(cmd), 0) << Read("err.txt");
  for (const char* name : {"vorn.001", "vorna.010", "vorn.023", "brindlox.hlp", "clearit.rip",
                           "sysop.cfg", "brindlox.cfg", "makeup.dat"})
    EXPECT_EQ(Read(std::string("demo/") + name), Read(kSrc + "/install/" + name)) << name;
  EXPECT_EQ(ReadScoreFile("demo/brindlox.dat").LastMaintDate, "01-01-94");
  // Every listed item is in the database, the first one first.
  int listed = 0;
  std::istringstream list(Read(kSrc + "/install/items.txt"));
  std::string first;
  for (std::string line; std::getline(list, line);) {
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    if (++listed == 1) first = line.substr(0, line.find('|'));
  }
  EXPECT_EQ(ItemCount("demo/vorn.dat"), listed);
  EXPECT_EQ(TrimRight(ReadItem(1, "demo/vorn.dat").Name), first);

  // A game in progress: its files stay as they are.
  Write("demo/brindlox.dat", "in progress");
  Write("demo/vorn.001", "edited by the sysop");
  ASSERT_EQ(Run(cmd), 0) << Read("err.txt");
  EXPECT_EQ(Read("demo/brindlox.dat"), "in progress");
  EXPECT_EQ(Read("demo/vorn.001"), "edited by the sysop");
}

}  // namespace

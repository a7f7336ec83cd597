// The real brindlox program on a pseudo-terminal: the usage text, the offline repair, and local
// play up to the loading screen (the logon prompts and the node check on the way).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e_util.h"

namespace {

namespace fs = std::filesystem;

const std::string kBinary = e2e::kBuild + "/brindlox";
using e2e::PtyRun;

class BrindloxE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(kBinary)) << "build the brindlox target first";
    dir_ = e2e::MakeTempDir("brindlox_e2e");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  void Write(const std::string& name, const std::string& data) {
    e2e::WriteFile(dir_ / name, data);
  }
  std::string Read(const std::string& name) { return e2e::ReadFile(dir_ / name); }
  // A player record of 1711 bytes whose Node field (at 1536) holds `node`.
  static std::string Record(const std::string& node) {
    std::string r(1711, ' ');
    r.replace(0, 7, "SOMEONE");
    r.replace(1536, 3, node);
    return r;
  }
  fs::path dir_;
};

TEST_F(BrindloxE2E, NoArgumentsPrintsTheUsageLines) {
  PtyRun run(dir_, {});
  EXPECT_EQ(run.Wait(), 0);
  EXPECT_NE(run.output.find("OFFLINE= Remove lost players from nodes."), std::string::npos);
  EXPECT_NE(run.output.find("LOCAL= Play the door locally."), std::string::npos);
  EXPECT_NE(run.output.find("*.CFG= Play the door on a BBS."), std::string::npos);
  EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(BrindloxE2E, OfflineRepairsThePlayerFile) {
  Write("brindlox.ply", Record("3  ") + Record("999") + "tail");
  PtyRun run(dir_, {"offline"});
  EXPECT_EQ(run.Wait(), 0);
  EXPECT_NE(run.output.find("Removing all players from ONLINE to OFFLINE."), std::string::npos);
  EXPECT_EQ(Read("brindlox.ply"), Record("999") + Record("999") + "tail");
}

TEST_F(BrindloxE2E, LocalPlayWithoutATerminalSaysSoAndTouchesNothing) {
  const std::string cmd = "cd '" + dir_.string() + "' && '" + kBinary + "' LOCAL </dev/null";
  EXPECT_EQ(e2e::RunCaptured(cmd), 1);
  EXPECT_NE(Read("err.txt").find("local play needs a terminal"), std::string::npos);
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir_)) left.push_back(e.path().filename());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"err.txt", "out.txt"}));  // no game file made
}

TEST_F(BrindloxE2E, LocalPlayLogsOnRefusesANodeInUseAndShowsTheLoadingScreen) {
  Write("brindlox.ply", Record("4  "));
  Write("sysop.cfg", e2e::ReadFile(e2e::kSource + "/install/sysop.cfg"));
  PtyRun run(dir_, {"LOCAL"});
  ASSERT_TRUE(run.WaitFor("Logon Name (Real Name): ")) << run.output;
  run.Send("Pat Tester\r");
  ASSERT_TRUE(run.WaitFor("Node Number: "));
  run.Send("4\r");
  ASSERT_TRUE(run.WaitFor("Somebody is currently logged on that node!")) << run.output;
  run.output.clear();
  ASSERT_TRUE(run.WaitFor("Logon Name (Real Name): "));
  run.Send("Pat Tester\r");
  ASSERT_TRUE(run.WaitFor("Node Number: "));
  run.Send("2\r");
  ASSERT_TRUE(run.WaitFor("Loading.....")) << run.output;
  EXPECT_TRUE(run.WaitFor("Please Wait"));
  // Without the score file the start-up then ends in the error trap, which logs and ends cleanly.
  EXPECT_NE(run.Wait(30), -1);
  EXPECT_EQ(Read("KELVANE.ERR").rfind("Kelvane: ERROR #  53  in Line", 0), 0u) << Read("KELVANE.ERR");
  EXPECT_EQ(Read("version.txt"), "1.00\r\n");
}

// The local screen moves the cursor over blanks: its words, one blank between them.
std::string ScreenWords(const std::string& output) {
  std::string words;
  for (size_t i = 0; i < output.size(); ++i) {
    char c = output[i];
    if (c == '\x1b') {
      while (i + 1 < output.size() && !std::isalpha(static_cast<unsigned char>(output[++i]))) {
      }
      c = ' ';
    }
    if (c == ' ' && (words.empty() || words.back() == ' ')) continue;
    words += c;
  }
  return words;
}

TEST_F(BrindloxE2E, StartedOutsideAGameItRefusesNamingTheDirectoryAndWritesNothing) {
  Write("door.cfg", "");  // no file of the game's own: no game here
  PtyRun run(dir_, {"LOCAL"});
  EXPECT_EQ(run.Wait(), 1);
  const std::string words = ScreenWords(run.output);
  EXPECT_NE(words.find("Brindlox cannot start: this directory holds no game."), std::string::npos)
      << words;
  EXPECT_NE(words.find("Directory: " + dir_.string() + " "), std::string::npos) << words;
  EXPECT_NE(words.find("Missing: sysop.cfg (start the door in its game directory)"),
            std::string::npos) << words;
  EXPECT_EQ(words.find("Logon Name"), std::string::npos) << words;
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir_)) left.push_back(e.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"door.cfg"});
}

TEST_F(BrindloxE2E, AGameDirectoryWithoutItsSettingsFileEndsThroughTheErrorTrap) {
  // The game's player file and screen, in capitals, but no settings file.
  Write("BRINDLOX.PLY", Record("4  "));
  Write("VORN.011", e2e::ReadFile(e2e::kSource + "/install/vorn.011"));
  PtyRun run(dir_, {"LOCAL"});
  ASSERT_TRUE(run.WaitFor("Logon Name (Real Name): ")) << run.output;
  run.Send("Pat Tester\r");
  ASSERT_TRUE(run.WaitFor("Node Number: "));
  run.Send("2\r");
  EXPECT_NE(run.Wait(30), -1);
  const std::string words = ScreenWords(run.output);
  EXPECT_EQ(words.find("holds no game"), std::string::npos) << words;
  EXPECT_NE(words.find("File not found Aborting......."), std::string::npos) << words;
  EXPECT_NE(words.find("####"), std::string::npos) << words;  // the ERROR! banner
  const std::string log = Read("KELVANE.ERR");
  EXPECT_EQ(log.rfind("Kelvane: ERROR #  53  in Line", 0), 0u) << log;
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  EXPECT_EQ(Read("BRINDLOX.PLY"), Record("4  "));
}

TEST_F(BrindloxE2E, BulletinPathsInCapitalsAreCreatedAsSpelt) {
  const fs::path game = dir_ / "game", text = dir_ / "text";
  ASSERT_TRUE(e2e::MakeDemoGame(game)) << "make_demo.sh failed";
  fs::create_directory(text);
  e2e::WriteFile(text / "blt2.asc", "old");  // an existing file in another case is the one written
  std::string cfg = e2e::ReadFile(game / "sysop.cfg");
  cfg = cfg.substr(cfg.find("\r\n", cfg.find("\r\n") + 2));  // lines 1 and 2 replaced
  e2e::WriteFile(game / "sysop.cfg",
                 (text / "BLT1.ANS").string() + "\r\n" + (text / "BLT2.ASC").string() + cfg);
  PtyRun run(game, {"LOCAL"});
  ASSERT_TRUE(run.WaitFor("Logon Name (Real Name): ")) << run.output;
  run.Send("Pat Tester\r");
  ASSERT_TRUE(run.WaitFor("Node Number: "));
  run.Send("1\r");
  // The first start of the day runs the maintenance, which ends by writing the bulletins.
  ASSERT_TRUE(run.WaitFor("players", 30)) << run.output;
  run.CloseMaster();
  run.Wait();
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(text)) left.push_back(e.path().filename());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"BLT1.ANS", "blt2.asc"}));
  EXPECT_NE(e2e::ReadFile(text / "BLT1.ANS").find("1.]"), std::string::npos);
  EXPECT_NE(e2e::ReadFile(text / "blt2.asc").find("1.]"), std::string::npos);
}

}  // namespace

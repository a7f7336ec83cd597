// The installation as a sysop meets it: `cmake --install` into a prefix the build was not
// configured with, moved elsewhere afterwards (nothing may point back to the build or to the old
// prefix), then the installed brindlox-newgame makes a game directory, the installed brindlox
// runs a BBS session in it and the installed vornutil quits cleanly; brindlox-newgame refuses a
// game directory and bad input with status 1, writing nothing.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "e2e_util.h"

namespace {

namespace fs = std::filesystem;
using e2e::ReadFile;
using e2e::WriteFile;

// Every file under `root` with a hash of its contents, and every directory (as 0).
std::map<std::string, size_t> Snapshot(const fs::path& root) {
  std::map<std::string, size_t> all;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
    const std::string rel = fs::relative(e.path(), root).string();
    all[rel] = e.is_directory() ? 0 : std::hash<std::string>{}("file:" + ReadFile(e.path()));
  }
  return all;
}

std::set<std::string> NamesIn(const fs::path& dir) {
  std::set<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(dir))
    names.insert(e.path().filename().string());
  return names;
}

class Installed : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = e2e::MakeTempDir("brindlox_installed");
    ASSERT_FALSE(root_.empty());
    const fs::path first = root_ / "first-prefix";
    const std::string install = std::string("'") + BRINDLOX_CMAKE + "' --install '" + e2e::kBuild +
                                "' --prefix '" + first.string() + "' >'" +
                                (root_ / "install.log").string() + "' 2>&1";
    ASSERT_EQ(std::system(install.c_str()), 0) << ReadFile(root_ / "install.log");
    prefix_ = root_ / "moved-prefix";
    fs::rename(first, prefix_);
    work_ = root_ / "work";
    fs::create_directory(work_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  // Runs an installed program in the work directory with its output kept outside it; returns
  // the exit status (-1 when it did not exit).
  int Run(const std::string& program, const std::string& args, const std::string& input = "") {
    const std::string cmd = "cd '" + work_.string() + "' && printf '" + input + "' | '" +
                            (prefix_ / "bin" / program).string() + "' " + args + " >'" +
                            (root_ / "out.txt").string() + "' 2>'" + (root_ / "err.txt").string() +
                            "'";
    const int rc = std::system(cmd.c_str());
    out_ = ReadFile(root_ / "out.txt");
    err_ = ReadFile(root_ / "err.txt");
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }

  fs::path root_, prefix_, work_;
  std::string out_, err_;
};

TEST_F(Installed, NewgameMakesAGameThatABbsSessionAndTheUtilityRunIn) {
  const fs::path game = work_ / "bbs" / "doors" / "brindlox";  // parents made as well
  ASSERT_EQ(Run("brindlox-newgame", "bbs/doors/brindlox"), 0) << err_;
  EXPECT_NE(out_.find((prefix_ / "bin" / "brindlox").string() + " brindlox.cfg"), std::string::npos)
      << out_;
  EXPECT_NE(out_.find("DOOR.SYS"), std::string::npos) << out_;
  EXPECT_NE(out_.find("DOOR32.SYS"), std::string::npos) << out_;
  EXPECT_NE(out_.find("wrapper script"), std::string::npos) << out_;
  EXPECT_NE(out_.find("  cd '" + game.string() + "' || exit 1\n"), std::string::npos) << out_;

  // The installation's files as supplied, the item database as built, and the score file as the
  // utility's score reset writes it; nothing else (no item list, no leftovers).
  std::set<std::string> expected = {"vorn.dat", "brindlox.dat"};
  for (const fs::directory_entry& e : fs::directory_iterator(e2e::kSource + "/install")) {
    const std::string name = e.path().filename().string();
    if (name == "items.txt") continue;
    expected.insert(name);
    EXPECT_EQ(ReadFile(game / name), ReadFile(e.path())) << name;
  }
  EXPECT_EQ(NamesIn(game), expected);
  const std::string items = ReadFile(game / "vorn.dat");
  EXPECT_TRUE(!items.empty() && items.size() % 38 == 0) << items.size();
  EXPECT_EQ(items, ReadFile(e2e::kBuild + "/installation/vorn.dat"));
  ASSERT_EQ(std::system(("'" + e2e::kBuild + "/score_reset' '" + (root_ / "reset.dat").string() +
                         "'").c_str()),
            0);
  EXPECT_EQ(ReadFile(game / "brindlox.dat"), ReadFile(root_ / "reset.dat"));

  // A BBS session: the host's DOOR.SYS, the caller on a pty, up to the title.
  fs::create_directory(root_ / "node1");
  WriteFile(root_ / "node1" / "DOOR.SYS",
            "COM0:\n38400\n8\n1\n38400\nY\nN\nN\nN\nJoe Caller\nSpringfield, OR\n555-123-4567\n"
            "555-123-4567\nPASSWORD\n50\n17\n03/14/24\n3600\n60\nGR\n24\nY\n\n\n12/31/99\n7\nZ\n3\n"
            "12\n0\n9999\n01/01/80\n/sbbs/data/\n/sbbs/data/\nSam Sysop\nJoe\n00:00\nY\nY\nY\n7\n"
            "0\n03/14/24\n13:05\n09:10\n0\n0\n100\n200\na comment\n0\n0\n");
  WriteFile(game / "node1.cfg", (root_ / "node1" / "DOOR.SYS").string() + "\nOwl's Nest\nJo\nSysop\n");
  {
    e2e::PtyRun caller(game, {"node1.cfg"}, "ansi", (prefix_ / "bin" / "brindlox").string());
    caller.AnswerDetection();
    ASSERT_TRUE(caller.WaitFor("Continue")) << caller.output;
    caller.CloseMaster();  // the caller hangs up
    EXPECT_NE(caller.Wait(), -1) << caller.output;
  }

  // The sysop utility in the new directory: choice 4 quits.
  work_ = game;
  EXPECT_EQ(Run("vornutil", "", "4\\n"), 0) << err_;

  // A second brindlox-newgame into the same directory is refused and changes nothing.
  work_ = root_ / "work";
  const auto before = Snapshot(game);
  EXPECT_EQ(Run("brindlox-newgame", "bbs/doors/brindlox"), 1);
  EXPECT_NE(err_.find("already holds a game"), std::string::npos) << err_;
  EXPECT_EQ(Snapshot(game), before);
}

TEST_F(Installed, NewgameRefusesBadInputWithStatusOneWritingNothing) {
  struct Case {
    const char* what;
    const char* file;  // made in the work directory first ("" for none)
    const char* args;
    const char* says;
  };
  const Case cases[] = {
      {"no argument", "", "", "usage: brindlox-newgame DIR"},
      {"an empty argument", "", "''", "usage: brindlox-newgame DIR"},
      {"a file where DIR should be", "taken", "taken", "\"WORK/taken\" is a file"},
      {"a file where a parent should be", "taken", "taken/sub/game", "\"WORK/taken\" is a file"},
      {"the settings", "game/SYSOP.CFG", "game", "already holds a game (SYSOP.CFG)"},
      {"the score file", "game/Brindlox.Dat", "game", "already holds a game (Brindlox.Dat)"},
      {"the item database", "game/VORN.DAT", "game/", "already holds a game (VORN.DAT)"},
      {"the player file", "game/brindlox.PLY", "game", "already holds a game (brindlox.PLY)"},
      {"a screen file of the installation", "game/VORN.001", "game", "already holds VORN.001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(work_);
    fs::create_directory(work_);
    if (*c.file) {
      fs::create_directories((work_ / c.file).parent_path());
      WriteFile(work_ / c.file, "kept\n");
    }
    const auto before = Snapshot(work_);
    EXPECT_EQ(Run("brindlox-newgame", c.args), 1);
    std::string says = c.says;
    if (says.find("WORK") != std::string::npos) says.replace(says.find("WORK"), 4, work_.string());
    EXPECT_NE(err_.find(says), std::string::npos) << err_;
    EXPECT_EQ(out_, "");
    EXPECT_EQ(Snapshot(work_), before);
  }
}

}  // namespace

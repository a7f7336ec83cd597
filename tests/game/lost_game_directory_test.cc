// A session whose game directory is lost mid-game (a network file system cut off, a stale handle,
// a failing disk): the error end at once, the player saved offline where the file system still
// takes it, the line in KELVANE.ERR or else in the sysop's log; no lock after the failure, no
// write but those two, each attempted once.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "data/player_file.h"
#include "game/game_fixture.h"
#include "platform/cut_off_seam.h"
#include "platform/files.h"
#include "platform/lost_directory.h"

namespace {

class LostGameDirectoryTest : public GameFixture {
 protected:
  // Bob on his second entry of the day: the caller's keys go straight to the menu.
  void Start(const std::string& keys) {
    PutPlayer(1, Player("BOB SMITH", "BOBBY", kToday));
    Caller("\r" + keys);
  }
  // The calls after the failure that change something or lock, by kind and name.
  static std::vector<std::string> Changes(const std::vector<std::string>& calls) {
    std::vector<std::string> out;
    for (const std::string& c : calls) {
      const std::string op = c.substr(0, c.find(' '));
      if (op != "open" && op != "close" && op != "read" && op != "stat" && op != "lstat" &&
          op != "fstat" && op != "opendir")
        out.push_back(c);
    }
    return out;
  }
};

// One failing answer, the file system otherwise there: the two last writes go through, and nothing
// else is written.
TEST_F(LostGameDirectoryTest, OneFailureEndsTheSessionWithTheLastWritesOnly) {
  const struct {
    const char* what;
    const char* op;
    const char* name;
  } failures[] = {
      {"the record of a find", "write", "brindlox.ply"},
      {"the record read back after a screen", "read", "brindlox.ply"},
      {"the share price read for the menu", "read", "vorntot.old"},
      {"the lock of the game log at the quit", "lock", "brindlox.lck"},
  };
  for (const int err : {ENOTCONN, ESTALE, EIO}) {
    for (const auto& f : failures) {
      SCOPED_TRACE(std::string(f.what) + ", errno " + std::to_string(err));
      NewCall();
      WriteFile("today.dat", "\"NOBODY\"\r\n");
      DeleteFile("KELVANE.ERR");
      Start("GLMQYN");
      int status = 0;
      std::vector<std::string> after;
      {
        CutOffSeam seam(f.op, f.name, err);
        // From the scrounging screen's key on: the start is over.
        seam.when = [] { return std::string("GLMQ").find(Door().DoorKey) != std::string::npos; };
        status = RunSession();
        ASSERT_TRUE(seam.failed());
        after = seam.After();
      }
      EXPECT_EQ(status, 1);
      const std::string log = ReadWholeFile("KELVANE.ERR").value_or("");
      EXPECT_EQ(log.rfind("Kelvane: ERROR #  57  in Line", 0), 0u) << log;
      EXPECT_EQ(log.find('\n'), log.size() - 1);  // one line
      EXPECT_EQ(Trim(ReadBack(1).Node), "999");
      // The record where the screen that failed had it loaded, the log line: once each.
      std::vector<std::string> changes = Changes(after);
      if (!changes.empty() && changes.front() == "write brindlox.ply") changes.erase(changes.begin());
      EXPECT_EQ(changes, std::vector<std::string>{"write KELVANE.ERR"})
          << ::testing::PrintToString(after);
    }
  }
}

// The server gone for good: every call fails from the first on. The session still ends at once;
// the record and the log line are each tried once, and the line reaches the sysop's log.
TEST_F(LostGameDirectoryTest, CutOffServerEndsTheSessionAndTellsTheSysop) {
  Start("GLMQYN");
  const std::string records = ReadWholeFile("brindlox.ply").value_or("");
  int status = 0;
  std::vector<std::string> after;
  testing::internal::CaptureStderr();
  {
    // The record of the search's find.
    CutOffSeam seam("write", "brindlox.ply", ENOTCONN, /*cut_off=*/true);
    seam.when = [] { return Door().DoorKey == "L"; };
    status = RunSession();
    ASSERT_TRUE(seam.failed());
    after = seam.After();
  }
  const std::string told = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 1);
  EXPECT_NE(told.find("ERROR # 57 in Line"), std::string::npos) << told;
  EXPECT_NE(told.find("KELVANE.ERR could not be written"), std::string::npos) << told;
  EXPECT_FALSE(FileExists("KELVANE.ERR"));
  EXPECT_EQ(ReadWholeFile("brindlox.ply").value_or(""), records);  // not saved: as it was
  EXPECT_EQ(Changes(after), std::vector<std::string>{}) << ::testing::PrintToString(after);
  // One try at each: the record's first call, the log's first look-up.
  int record = 0, errorLog = 0;
  for (const std::string& c : after) {
    record += c.find("brindlox.ply") != std::string::npos && !c.starts_with("close") ? 1 : 0;
    errorLog += c.find("KELVANE.ERR") != std::string::npos ? 1 : 0;
  }
  EXPECT_EQ(record, 1) << ::testing::PrintToString(after);
  EXPECT_EQ(errorLog, 1) << ::testing::PrintToString(after);
}

}  // namespace

// The end of a session: the all-time high-score check (cash compared, worth stored), the ranking
// file's best entry, the bulletins, the top-ten question and the exit line.
#include <gtest/gtest.h>

#include <string>

#include "data/player_file.h"
#include "data/settings.h"
#include "data/values.h"
#include "door/door_fixture.h"
#include "messages/bulletin.h"
#include "platform/files.h"

namespace {

// The tests run the closing sequence for one player against files laid down in SetUp, then judge
// it by the text sent and the files left behind. End reconnects the caller, queues the keys, calls
// EndOfSession and turns the SessionEnd it throws into an exit status. Files and sent text outlive
// a call within a test, so the table loops reset what their checks depend on before each case.
class EndOfSessionTest : public DoorFixture {
 protected:
  void SetUp() override {
    DoorFixture::SetUp();
    WriteFile("sysop.cfg", "color.bul\r\nmono.bul\r\nN\r\n3\r\n5\r\n15\r\n5\r\n0\r\n5\r\n5000\r\n");
    WriteScore(5000);
    WriteFile("vorntot.old", "21\r\n");
    WriteFile("brindlox.bul", "\"NOBODY\",0\r\n");
    player = NewPlayer("BOB SMITH", "BOBBY", "999", 5);
    // The file's copy is separate from the member: the high-score cases change player.Cash in
    // memory only and leave this record as it is.
    PlayerFile f;
    f.Open();
    f.Append(player);
    f.Close();
  }
  void WriteScore(int64_t high) {
    // The holder's date differs from 03-05-2024, the day of the run, so a kept record can be told
    // from one set by the test.
    WriteFile("brindlox.dat", "\"ACE\"\r\n" + std::to_string(high) +
                                  "\r\n\"01-02-2024\"\r\n\"NOBODY\"\r\n0\r\n\"03-05-2024\"\r\n3\r\n");
  }
  // The caller connected again (the last end released the devices).
  void NewCall() {
    ConnectCaller();
    Door().ProgramName = "Brindlox";
  }
  // Runs the sequence with the caller's keys; the exit status.
  int End(Currency worth, std::string_view keys) {
    NewCall();
    port.Type(keys, clock.MonotonicMs() + 10);
    try {
      EndOfSession(player, worth, "BOB SMITH");
    } catch (const SessionEnd& e) {
      return e.status;
    }
    // Reached only when EndOfSession returns without throwing; the tests expect 0 or 1, so a plain
    // return fails them.
    return -1;
  }
  // A log that does not exist reads as empty, so searching for an absent line needs no check
  // first.
  std::string Log() { return ReadWholeFile("brindlox.log").value_or(""); }
  bool Saw(std::string_view text) { return port.sent.find(text) != std::string::npos; }

  PlayerRecord player;
};

TEST_F(EndOfSessionTest, HighScoreComparesCashStoresWorthAndTakesTheRankingsBest) {
  const struct {
    // Against the stored 5000, cash 6000 wins and worth 6500 is recorded; cash 5000 merely equals
    // it, so a worth of 9000 changes nothing.
    int64_t cash, worth;
    const char* rankingTop;  // first line of brindlox.bul before the run
    const char* name;
    int64_t high;
    const char* date;
    // Follows the player's own success, not the final holder: in the last case 6000 beats 5000 and
    // the message appears, though ZED's 7000 then replaces the 6500.
    bool message;
  } cases[] = {
      {6000, 6500, "\"NOBODY\",0", "BOBBY", 6500, "03-05-2024", true},
      {5000, 9000, "\"NOBODY\",0", "ACE", 5000, "01-02-2024", false},  // cash not above
      {4000, 9000, "\"ZED                 \",8000", "ZED", 8000, "03-05-2024", false},
      // The ranking's best as it stood before this run beats the player's new record.
      {6000, 6500, "\"ZED                 \",7000", "ZED", 7000, "03-05-2024", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cash);
    // The run before rewrote this file; without the reset the second case would start from BOBBY's
    // 6500 instead of ACE's 5000.
    WriteScore(5000);
    WriteFile("brindlox.bul", std::string(c.rankingTop) + "\r\n");
    port.ClearSent();
    player.Cash = Currency::Whole(c.cash);
    EXPECT_EQ(End(Currency::Whole(c.worth), "N"), 0);
    ScoreFile s = ReadScoreFile();
    EXPECT_EQ(s.HighName, c.name);
    EXPECT_EQ(s.HighScore, Currency::Whole(c.high));
    EXPECT_EQ(s.HighDate, c.date);
    EXPECT_EQ(s.LastMaintDate, "03-05-2024");  // the rest as read
    EXPECT_EQ(Saw("ALLTIME"), c.message);
    EXPECT_TRUE(Saw("Checking Scores"));
    EXPECT_TRUE(Saw("Writing Bulletins..."));
    EXPECT_TRUE(FileExists("LOCAL.BUL"));
  }
}

TEST_F(EndOfSessionTest, TopTenAnswerAndTheExitLine) {
  const struct {
    const char* keys;
    bool shown, logged, farewell;
  } cases[] = {
      {"y\r", true, true, true},
      {"N", false, true, true},
      {"x", false, true, true},
      {"", false, false, false},  // the question's time-out: DoorExit("N"), nothing logged
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    // The time-out case expects no exit line, and one left by the case before it would be found.
    DeleteFile("brindlox.log");
    port.ClearSent();
    EXPECT_EQ(End(Currency(), c.keys), 0);
    EXPECT_TRUE(Saw("TOP TEN"));
    EXPECT_EQ(Saw("Brindloxs! Top Ten Players!"), c.shown);
    std::string log = Log();
    EXPECT_EQ(log.find(" BOB SMITH EXITS the game.\r\n") != std::string::npos, c.logged) << log;
    if (c.logged) {
      EXPECT_EQ(log.substr(0, 11), "03-05-2024 ");
    }
    EXPECT_EQ(Saw("Thank you for using"), c.farewell);
  }
}

TEST_F(EndOfSessionTest, DamagedRankingFileGoesToTheErrorTrap) {
  // An empty file lacks even the placeholder entry SetUp writes.
  WriteFile("brindlox.bul", "");
  EXPECT_EQ(End(Currency(), "N"), 1);
  EXPECT_NE(ReadWholeFile("KELVANE.ERR").value_or("").find("ERROR #"), std::string::npos);
  EXPECT_EQ(Log().find("EXITS"), std::string::npos);
}

TEST_F(EndOfSessionTest, APlayerRecordWithAnOverflowingWorthLetsEverySessionEnd) {
  PlayerRecord bad = NewPlayer("R", "BROKEN", "999", 5);
  // SetUp's player is record 1, so this one is the record 2 named in the log.
  bad.Tally[3] = "1E30";
  PlayerFile f;
  f.Open();
  f.Append(bad);
  f.Close();
  // The second pass shows that the damage neither stops a later session nor gets logged again.
  for (int session = 1; session <= 2; ++session) {
    SCOPED_TRACE(session);
    EXPECT_EQ(End(Currency(), "N"), 0);
    EXPECT_FALSE(FileExists("KELVANE.ERR"));
  }
  std::vector<std::string> log = SplitLines(Log());
  ASSERT_EQ(log.size(), 3u);  // the damaged record noted once, then the two exit lines
  EXPECT_NE(log[0].find("Player record 2 is damaged"), std::string::npos);
  EXPECT_NE(log[2].find("BOB SMITH EXITS the game."), std::string::npos);
}

TEST_F(EndOfSessionTest, ShowTopTenRebuildsAndShowsTheLocalCopy) {
  NewCall();
  port.Type("\r", clock.MonotonicMs() + 10);
  ShowTopTen();
  EXPECT_TRUE(Saw("Brindloxs! Top Ten Players!"));
  EXPECT_TRUE(Saw("BOBBY"));
  // The NOBODY entry is gone: the name is padded to 20 characters and followed by the worth of
  // SetUp's player.
  EXPECT_NE(ReadWholeFile("brindlox.bul").value_or("").find("\"BOBBY               \",2000\r\n"),
            std::string::npos);
}

}  // namespace

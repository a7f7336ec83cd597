// EXTRA "MONTH" and the month check of start-up: last month's winner and the high score, the
// files deleted and started again, and what the next start finds.
#include <gtest/gtest.h>

#include <string>

#include "data/item_db.h"
#include "data/player_file.h"
#include "data/settings.h"
#include "data/state_files.h"
#include "data/values.h"
#include "game/extra.h"
#include "game/game_fixture.h"
#include "platform/files.h"

namespace {

// A month is new when it is greater than the one recorded, or when 12 is recorded and the month is
// any other: 1 and 11 after 12 both count. Otherwise a smaller month does not, as 1 after 3 shows.
TEST(NewMonthTest, GreaterMonthOrTheTurnOfTheYear) {
  const struct {
    int m;
    double last;
    bool begun;
  } cases[] = {{3, 2, true},  {2, 2, false},  {1, 12, true}, {11, 12, true},
               {12, 12, false}, {12, 11, true}, {1, 3, false}};
  for (const auto& c : cases) EXPECT_EQ(NewMonthBegun(c.m, c.last), c.begun) << c.m << " " << c.last;
}

class MonthTest : public GameFixture {
 protected:
  // Yesterday last maintained, in February by the month recorded.
  void NewMonth(const std::string& monthlyReset) {
    // The rate is 0 here, so the daily pass that runs before the month check pays no interest and
    // writes no message lines of its own.
    WriteFile("sysop.cfg", "color.bul\r\nmono.bul\r\n" + monthlyReset +
                               "\r\n3\r\n5\r\n15\r\n5\r\n0\r\n5\r\n5000\r\n");
    // OLDIE with 70 stands as the previous month's winner, so the tests can see that a reset
    // replaces it.
    WriteFile("brindlox.dat", std::string("\"ACE\"\r\n5000\r\n\"01-02-2024\"\r\n\"OLDIE\"\r\n70\r\n\"") +
                                  kYesterday + "\"\r\n2\r\n");
  }
  // Lays out what a reset has to delete or start again, next to things it must leave: the share
  // price, the item database and a file of the sysop's own. It can be called again in a loop, as
  // the item database is removed before its single item is appended.
  void AGameInProgress() {
    PutPlayer(1, Player("BOB SMITH", "BOBBY", kYesterday));
    PutPlayer(2, Player("ANN", "ANNIE", kYesterday));
    WriteFile("1.MSG", "Message file killed on 03-01-2024\r\n");
    WriteFile("2.msg", "Message file killed on 03-01-2024\r\n");
    WriteFile("GWALL.DAT", std::string(750, ' '));
    WriteFile("vorntot.old", "37\r\n");
    WriteFile("vorntot.dat", "123\r\n");
    WriteFile("stock.set", "\"01-01-94\"\r\n");
    WriteFile("notes.txt", "the sysop's own file\r\n");
    DeleteFile("vorn.dat");
    AppendItem({"OLD LAMP", Currency::Whole(100)});
  }
  std::string Read(std::string_view name) { return ReadWholeFile(name).value_or("<missing>"); }
};

// The line must be exactly one letter; a trailing blank or a longer word counts as no.
TEST_F(MonthTest, MonthlyResetOnlyForTheLineYInEitherCase) {
  const struct {
    const char* line;
    bool reset;
  } cases[] = {{"y", true}, {"Y", true}, {"Y ", false}, {"Yes", false}, {"N", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    NewMonth(c.line);
    AGameInProgress();
    NewCall();
    RunSession();  // through start-up's maintenance check; the caller stays silent at the title
    EXPECT_EQ(ReadScoreFile().LastMaintDate, kToday);
    // Without a reset the recorded month stays at 2, although the maintenance date has moved on to
    // today.
    EXPECT_EQ(ReadScoreFile().LastMonth, c.reset ? 3 : 2);
    EXPECT_EQ(FileExists("1.MSG"), !c.reset);
    EXPECT_EQ(FileLength("brindlox.ply"), c.reset ? 0 : 2 * kPlayerRecordSize);
    EXPECT_EQ(Saw("New Month....."), c.reset);
    // The day's share move ran first either way: INT((123 + 90 x 100) / 1000).
    EXPECT_EQ(Read("vorntot.old"), "9\r\n");
  }
}

// ExtraMonth is called directly, without the daily pass that start-up runs first. That is why the
// price is still 37 here, where the test above finds 9.
TEST_F(MonthTest, ResetKeepsTheWinnerAndStartsEverythingElseAgain) {
  NewMonth("Y");
  AGameInProgress();
  // The winner is taken from the first line of the ranking file.
  WriteFile("brindlox.bul", "\"BOBBY               \",700\r\n\"ANNIE               \",20\r\n");
  ExtraMonth(3);
  ScoreFile s = ReadScoreFile();
  EXPECT_EQ(s.LastMonthName, "BOBBY               ");  // as the ranking file holds it
  EXPECT_EQ(s.LastMonthScore, Currency::Whole(700));
  EXPECT_EQ(s.HighName, "ACE");  // 700 is not above 5000
  EXPECT_EQ(s.HighScore, Currency::Whole(5000));
  EXPECT_EQ(s.HighDate, "01-02-2024");
  // The reset stamps today's date itself, so the next start does not run maintenance on the fresh
  // files.
  EXPECT_EQ(s.LastMaintDate, kToday);
  EXPECT_EQ(s.LastMonth, 3);

  std::string fresh;
  for (int i = 0; i < 10; ++i) fresh += "\"NOBODY\",0\r\n";
  EXPECT_EQ(Read("brindlox.bul"), fresh);
  EXPECT_EQ(Read("today.dat"), "JOHN DOE\r\n");
  // The names are partly in the other case than they were written in, since files are matched
  // without regard to case.
  for (const char* gone : {"gwall.dat", "1.msg", "2.MSG", "brindlox.ply"})
    EXPECT_FALSE(FileExists(gone)) << gone;
  StoreRates rates = ReadStoreRates();
  for (int i = 1; i <= 20; ++i) EXPECT_TRUE(rates[i] >= 1 && rates[i] <= 10);
  EXPECT_EQ(Read("vorntot.dat"), "0\r\n");
  EXPECT_EQ(Read("vorntot.hst"), std::string("Stock prices on ") + kToday + " were $21\r\n");
  // The market's start date becomes today, which also holds off a share move for the rest of the
  // day.
  EXPECT_EQ(Read("stock.set"), std::string("\"") + kToday + "\"\r\n");
  EXPECT_EQ(Read("vorntot.old"), "37\r\n");  // the price carries over
  EXPECT_TRUE(FileExists("notes.txt"));
  EXPECT_TRUE(FileExists("vorn.dat"));
}

// 9000 beats the 5000 of ACE, so name, score and date are all replaced; the date is that of the
// reset, not of the score.
TEST_F(MonthTest, WinnerAboveTheHighScoreBecomesTheHighScore) {
  NewMonth("Y");
  WriteFile("brindlox.bul", "\"BOBBY               \",9000\r\n");
  ExtraMonth(3);
  ScoreFile s = ReadScoreFile();
  EXPECT_EQ(s.HighName, "BOBBY               ");
  EXPECT_EQ(s.HighScore, Currency::Whole(9000));
  EXPECT_EQ(s.HighDate, kToday);
}

// Both forms of "no ranking" must give the same result. The placeholder's score of 0 is below
// 5000, so ACE keeps the high score.
TEST_F(MonthTest, EmptyOrMissingRankingFileGivesThePlaceholderAsWinner) {
  for (bool missing : {false, true}) {
    SCOPED_TRACE(missing);
    NewMonth("Y");
    if (missing)
      DeleteFile("brindlox.bul");
    else
      WriteFile("brindlox.bul", "");
    ExtraMonth(3);
    ScoreFile s = ReadScoreFile();
    EXPECT_EQ(s.LastMonthName, "NOBODY");
    EXPECT_EQ(s.LastMonthScore, Currency());
    EXPECT_EQ(s.HighName, "ACE");
  }
}

// The reset leaves no player file behind. Start-up has to cope with that: it counts 0 players,
// asks for an alias and logs no error.
TEST_F(MonthTest, NextStartAfterAResetFindsNoPlayerAndMakesTheCallerANewOne) {
  NewMonth("Y");
  AGameInProgress();
  ExtraMonth(3);
  NewCall();
  Caller("\r");  // past the title, then silent at the alias prompt
  RunSession();
  EXPECT_TRUE(Saw("There are currently 0 "));
  EXPECT_TRUE(Saw("Please enter your alias name"));
  EXPECT_FALSE(FileExists("KELVANE.ERR"));
}

// The score file has to be read before the first deletion. A reset that fails on it then loses no
// player and no message, and can be run again once the file is back.
TEST_F(MonthTest, MissingScoreFileStopsTheResetBeforeAnythingIsDeleted) {
  AGameInProgress();
  DeleteFile("brindlox.dat");
  EXPECT_THROW(ExtraMonth(3), RuntimeError);
  EXPECT_TRUE(FileExists("brindlox.ply"));
  EXPECT_TRUE(FileExists("1.MSG"));
}

}  // namespace

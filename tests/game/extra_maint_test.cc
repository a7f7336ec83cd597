// EXTRA "MAINT": the banking pass (leftovers, make-up, interest and its message), the share move
// and its draws, the day's files, and one maintenance however many nodes start on a new day.
#include <gtest/gtest.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/item_db.h"
#include "data/player_file.h"
#include "data/settings.h"
#include "data/state_files.h"
#include "data/values.h"
#include "game/extra.h"
#include "game/game_fixture.h"
#include "platform/directory_readings.h"
#include "platform/files.h"

namespace {

// Sets up a game last maintained yesterday, runs the maintenance and reads back what it left in
// the player records, message files, share files and score file. The files in the current
// directory are the state all steps share. A pass stamps the score file with today's date, so
// tests that run several passes call NewDay again before each to put it back to yesterday. Most
// tests call ExtraMaint directly; the one with eight processes goes through MaintenanceIfDue,
// where only the first to get there may do the work.
class MaintTest : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    NewDay();
  }
  // The score file last maintained yesterday, the rate and the monthly-reset line as given.
  void NewDay(int rate = 10, const std::string& monthlyReset = "N", int lastMonth = 3) {
    // The interest rate is the eighth line and the monthly reset the third; the other lines stay
    // fixed.
    WriteFile("sysop.cfg", "color.bul\r\nmono.bul\r\n" + monthlyReset + "\r\n3\r\n5\r\n15\r\n5\r\n" +
                               std::to_string(rate) + "\r\n5\r\n5000\r\n");
    // The default lastMonth of 3 is the month of the test's day, 03-05-2024, so no change of month
    // comes into play.
    WriteFile("brindlox.dat", std::string("\"ACE\"\r\n5000\r\n\"01-02-2024\"\r\n\"NOBODY\"\r\n0\r\n\"") +
                                  kYesterday + "\"\r\n" + std::to_string(lastMonth) + "\r\n");
  }
  std::string Read(std::string_view name) { return ReadWholeFile(name).value_or("<missing>"); }
  static std::vector<std::string> LogLines(const std::string& log) { return SplitLines(log); }
};

TEST_F(MaintTest, BankingLeftoversMakeUpAndInterest) {
  const struct {
    const char* what;
    bool noMakeup;
    // cap goes into makeup.dat as the most a bank may grow to: 990 + 20 leftover stops at 999. The
    // interest line still names the full amount, as in 500 + 50 held to 540 with a message of 50.
    int cap, rate;
    const char* banked;
    double leftover;
    const char* lastPlayed;
    // Helpers add to the make-up: after three days away it is 22 with four helpers and 10 with
    // none. A player who was here yesterday gets none, whatever the helpers.
    int helpers;
    // The steps build on each other: 100 + 15 leftover + 10 make-up is 125, 10 % of that is 12.5,
    // rounded down to 12, which gives 137. An unreadable date brings no make-up, but leftovers and
    // interest still count: 105 + 10 is 115.
    const char* tally5;   // after the pass
    // The leftover is 0 once banked; it stays at 20 where banking is switched off or the bank
    // can't be read as CURRENCY.
    double leftoverAfter;
    const char* message;  // the interest line, or "" for no message file
  } cases[] = {
      {"nomakeup", true, 999, 10, " 500", 20, "03-02-2024", 4, " 500", 20, ""},
      {"capped", false, 999, 10, " 990", 20, kYesterday, 0, " 999", 0, ""},
      {"interest", false, 999, 10, " 500", 0, kYesterday, 0, " 550", 0,
       "INTEREST EARNED:  50  scrounges on 03-05-2024"},
      {"rate 0", false, 999, 0, " 500", 0, kYesterday, 0, " 500", 0, ""},
      {"three days", false, 999, 0, " 100", 0, "03-02-2024", 4, " 122", 0, ""},
      {"two days", false, 999, 0, " 100", 0, "03-03-2024", 0, " 110", 0, ""},
      {"yesterday", false, 999, 0, " 100", 0, kYesterday, 4, " 100", 0, ""},
      {"make-up capped", false, 120, 0, " 100", 5, "01-01-2024", 30, " 120", 0, ""},
      // Interest on leftovers and make-up, rounded down.
      {"all three", false, 999, 10, " 100", 15, "03-02-2024", 0, " 137", 0,
       "INTEREST EARNED:  12  scrounges on 03-05-2024"},
      {"no date", false, 999, 10, " 100", 5, "GARBAGE!!!", 9, " 115", 0,
       "INTEREST EARNED:  10  scrounges on 03-05-2024"},
      {"interest to cap", false, 540, 10, " 500", 0, kYesterday, 0, " 540", 0,
       "INTEREST EARNED:  50  scrounges on 03-05-2024"},
      // The bank is CURRENCY: fractions add up exactly, to four places.
      {"tenths", false, 999, 0, " 0.1", 0.2, kYesterday, 0, " 0.3", 0, ""},
      {"ten-thousandths", false, 999, 0, " 0.0001", 0.0003, kYesterday, 0, " 0.0004", 0, ""},
      {"interest on a fraction", false, 999, 10, " 100.5", 0, kYesterday, 0, " 110.5", 0,
       "INTEREST EARNED:  10  scrounges on 03-05-2024"},
      // A bank beyond CURRENCY leaves the whole record as it was.
      {"damaged bank", false, 999, 10, "1E300", 20, kYesterday, 0, "1E300", 20, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    NewDay(c.rate);
    // Interest lines are appended, so a message file from the case before would spoil the exact
    // comparison.
    DeleteFile("brindlox.ply");
    DeleteFile("1.MSG");
    // The file's presence alone switches the banking off, even when it is empty. It is written in
    // capitals and deleted in small letters, as names are matched without regard to case.
    if (c.noMakeup)
      WriteFile("NOMAKEUP.DAT", "");
    else
      DeleteFile("nomakeup.dat");
    WriteFile("makeup.dat", std::to_string(c.cap) + "\r\n");
    PlayerRecord p = Player("ANN", "ANNIE", c.lastPlayed);
    p.Tally[5] = c.banked;
    p.ScroungesToday = Currency::FromDouble(c.leftover);
    p.Helpers = c.helpers;
    PutPlayer(1, p);
    ExtraMaint();
    PlayerRecord after = ReadBack(1);
    EXPECT_EQ(Trim(after.Tally[5]), Trim(c.tally5));
    EXPECT_EQ(after.ScroungesToday, Currency::FromDouble(c.leftoverAfter));
    if (*c.message == '\0') {
      EXPECT_FALSE(FileExists("1.MSG"));
    } else {
      EXPECT_EQ(Read("1.MSG"), std::string("==========\r\n") + c.message + "\r\n");
    }
    // The day counts as maintained in each case, also where the player's record was left alone.
    EXPECT_EQ(ReadScoreFile().LastMaintDate, kToday);
  }
}

TEST_F(MaintTest, InterestLineIsAppendedToAnExistingMessageFileOfItsRecord) {
  PlayerRecord ann = Player("ANN", "ANNIE", kYesterday);
  // Ann comes first and earns nothing, so a file numbered by earners instead of by record would
  // show up as 1.MSG.
  ann.ScroungesToday = Currency();  // nothing banked: no interest
  PutPlayer(1, ann);
  PlayerRecord ben = Player("BEN", "BENNY", kYesterday);
  ben.Tally[5] = " 200";
  ben.ScroungesToday = Currency();
  PutPlayer(2, ben);
  WriteFile("2.MSG", "Message file killed on 03-01-2024\r\n");
  ExtraMaint();
  EXPECT_EQ(Read("2.MSG"),
            "Message file killed on 03-01-2024\r\n==========\r\n"
            "INTEREST EARNED:  20  scrounges on 03-05-2024\r\n");
  EXPECT_FALSE(FileExists("1.MSG"));
}

TEST_F(MaintTest, InterestReachesMessageFilesInEverySpellingWithOneReadingOfTheDirectory) {
  // Every player earns 50; the message files are missing, in upper, mixed or lower case in turn.
  const char* const spellings[] = {"", "%d.MSG", "%d.Msg", "%d.msg"};
  const std::string killed = "Message file killed on 03-01-2024\r\n";
  const std::string interest = "==========\r\nINTEREST EARNED:  50  scrounges on 03-05-2024\r\n";
  ExtraMaint();  // the first one makes the lock file and the game log, which are then found
  std::vector<int> readings;
  // Four players already cover the four spellings once; forty cover them ten times over, to show
  // whether the readings grow with the players.
  for (int players : {4, 40}) {
    SCOPED_TRACE(players);
    NewDay();
    // Clears the files of the round before, whose interest lines would otherwise stay in front of
    // the new ones.
    DeleteByPattern(".", "*.msg");
    std::vector<std::string> expected;
    for (int r = 1; r <= players; ++r) {
      PlayerRecord p = Player("P" + std::to_string(r), "A" + std::to_string(r), kYesterday);
      p.Tally[5] = " 500";
      p.ScroungesToday = Currency();
      PutPlayer(r, p);
      // Records 4, 8, 12 and so on get the empty spelling and start without a file.
      const char* spelling = spellings[r % 4];
      char name[16];
      // A missing file is expected to be made in small letters, so the name falls back to
      // "%d.msg".
      std::snprintf(name, sizeof name, *spelling ? spelling : "%d.msg", r);
      // Opened directly to keep the exact spelling on disk; binary mode leaves \r\n untouched.
      if (*spelling) std::ofstream(name, std::ios::binary) << killed;
      expected.push_back(name);
    }
    // Made after the players are set up, and its count is taken before the test lists the
    // directory itself, so only the pass is measured.
    DirectoryReadings directory;
    ExtraMaint();
    readings.push_back(directory.count());
    std::vector<std::string> files;
    for (auto& e : std::filesystem::directory_iterator(".")) {
      const std::string n = e.path().filename();
      if (n.size() > 4 && strcasecmp(n.c_str() + n.size() - 4, ".msg") == 0) files.push_back(n);
    }
    std::sort(files.begin(), files.end());
    // A directory is listed in no particular order, and sorting as text puts "10.msg" before
    // "2.MSG" in both lists alike.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files, expected);  // one file per player, under its own spelling
    for (int r = 1; r <= players; ++r) {
      // Asking in capitals finds the file under whichever spelling it has.
      const std::string n = std::to_string(r) + ".MSG";
      EXPECT_EQ(Read(n), (r % 4 != 0 ? killed : "") + interest) << n;
    }
  }
  EXPECT_EQ(readings[0], readings[1]);  // however many players miss their file
}

TEST_F(MaintTest, DayFilesScoreFileAndBulletins) {
  WriteFile("today.dat", "\"NOBODY\"\r\nBOB SMITH\r\nBOB SMITH\r\n");
  PutPlayer(1, Player("ANN", "ANNIE", kYesterday));
  ExtraMaint();
  // Yesterday's callers are gone and only the present one is entered.
  EXPECT_EQ(Read("today.dat"), "JOHN DOE\r\n");
  StoreRates rates = ReadStoreRates();
  for (int s = 1; s <= 20; ++s) {
    EXPECT_GE(rates[s], 1);
    EXPECT_LE(rates[s], 10);
    // The cast drops a fraction, so equality proves a whole number.
    EXPECT_EQ(rates[s], static_cast<int>(rates[s]));
  }
  ScoreFile s = ReadScoreFile();
  EXPECT_EQ(s.LastMaintDate, kToday);
  EXPECT_EQ(s.HighName, "ACE");
  EXPECT_EQ(s.LastMonth, 3);
  EXPECT_NE(Read("LOCAL.BUL").find("ANNIE"), std::string::npos);
  EXPECT_NE(Read("mono.bul").find("ANNIE"), std::string::npos);
  EXPECT_TRUE(Saw("LUCKY YOU! Running Maintenance....."));
}

// The price before the move is the total divided by 1000. Each draw of the $100 item adds a tenth
// of a dollar, so 90 draws add 9 and 30 draws add 3: a total of 5000 gives 5 + 9 = 14, while
// 10000.01 gives 10 + 3 = 13.
TEST_F(MaintTest, ShareMoveDrawsByTheTotalScrounged) {
  const std::string stamp = std::string(kToday) + " 10:00:00 ";
  const std::string dollars = stamp + std::string(45, '$');
  const struct {
    const char* total;
    bool item;  // one item of price 100 in the database, else none
    const char *before, *upward, *price;
  } cases[] = {
      {"5000", true, "5", "9", "14"},          // 90 draws
      {"10000", true, "10", "9", "19"},        // still 90
      {"10000.01", true, "10", "3", "13"},     // 30 draws
      {"5000", false, "5", "0", "5"},          // an empty database adds nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.total) + (c.item ? " item" : " none"));
    NewDay();
    DeleteFile("brindlox.log");
    // Removes the items of the case before. With a single item in the database each draw must pick
    // it, which makes the result exact despite the random numbers.
    DeleteFile("vorn.dat");
    if (c.item) AppendItem({"OLD LAMP", Currency::Whole(100)});
    WriteFile("vorntot.dat", std::string(c.total) + "\r\n");
    WriteFile("vorntot.hst", "Stock prices on 03-04-2024 were $21\r\n");
    ExtraMaint();
    EXPECT_EQ(LogLines(Read("brindlox.log")),
              (std::vector<std::string>{dollars, stamp + "Current Stock Price: $ " + c.before + " ",
                                        stamp + "Stocks Adjusted Upward: $ " + c.upward + " ",
                                        stamp + "Final Stock Price: $ " + c.price + " ", dollars}));
    EXPECT_EQ(Read("vorntot.old"), std::string(c.price) + "\r\n");
    // The total starts again from 0 once it has gone into the price, while the history keeps its
    // old line and gains one.
    EXPECT_EQ(Read("vorntot.dat"), "0\r\n");
    EXPECT_EQ(Read("vorntot.hst"), std::string("Stock prices on 03-04-2024 were $21\r\n"
                                               "Stock prices on 03-05-2024 were $") +
                                       c.price + "\r\n");
  }
}

TEST_F(MaintTest, NoShareMoveOnTheMarketsStartDateButBulletinsStillWritten) {
  AppendItem({"OLD LAMP", Currency::Whole(100)});
  WriteFile("stock.set", std::string("\"") + kToday + "\"\r\n");
  WriteFile("vorntot.dat", "5000\r\n");
  // Deleted first, so that whether it exists afterwards depends on this pass alone.
  DeleteFile("brindlox.log");
  DeleteFile("LOCAL.BUL");
  ExtraMaint();
  EXPECT_FALSE(FileExists("brindlox.log"));
  EXPECT_EQ(Read("vorntot.old"), "21\r\n");
  // The total is not used up: the 5000 stays for a later move.
  EXPECT_EQ(Read("vorntot.dat"), "5000\r\n");
  EXPECT_EQ(Read("vorntot.hst"), std::string("Stock prices on ") + kToday + " were $21\r\n");
  EXPECT_TRUE(FileExists("LOCAL.BUL"));
  EXPECT_EQ(ReadScoreFile().LastMaintDate, kToday);
}

TEST_F(MaintTest, EightNodesStartingAtOnceMaintainOnce) {
  PlayerRecord ann = Player("ANN", "ANNIE", kYesterday);
  ann.Tally[5] = " 500";
  ann.ScroungesToday = Currency::Whole(20);
  PutPlayer(1, ann);
  AppendItem({"OLD LAMP", Currency::Whole(100)});
  DeleteFile("brindlox.log");
  // The pipe is a starting gate: nobody writes to it, and the children wait for its end of file.
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  std::vector<pid_t> nodes;
  for (int i = 0; i < 8; ++i) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Each child must drop its own copy of the write end, or its read would never see the end of
      // file.
      close(go[1]);
      char c;
      (void)!read(go[0], &c, 1);  // returns when the parent closes its end: all start together
      int status = 0;
      // An exception must not escape into the test runner inside a child; it is turned into exit
      // status 1 for the parent to check.
      try {
        MaintenanceIfDue("N");
      } catch (...) {
        status = 1;
      }
      // _exit ends the child here, without the rest of the test or the fixture's teardown, which
      // would work on the directory all nodes share.
      _exit(status);
    }
    nodes.push_back(pid);
  }
  close(go[0]);
  // Opens the gate. It has to come before waitpid, or parent and children would wait for each
  // other.
  close(go[1]);
  for (pid_t pid : nodes) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // 500 + 20 leftover, 10 % interest once: 572.
  EXPECT_EQ(Trim(ReadBack(1).Tally[5]), "572");
  EXPECT_EQ(Read("1.MSG"), "==========\r\nINTEREST EARNED:  52  scrounges on 03-05-2024\r\n");
  std::string log = Read("brindlox.log");
  // Five lines are one share move: two rows of dollar signs around three prices.
  EXPECT_EQ(LogLines(log).size(), 5u) << log;
  // The $9 is a starting price of 0 plus 90 draws of the $100 item; a second move would add
  // another line.
  EXPECT_EQ(Read("vorntot.hst"), std::string("Stock prices on ") + kToday + " were $21\r\n" +
                                     "Stock prices on " + kToday + " were $9\r\n");
}

}  // namespace

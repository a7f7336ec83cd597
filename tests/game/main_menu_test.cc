// The main menu and the quit sequence: the status panel, the item list, colour switch, help, the
// conceal and prime offers, and the ends of a session from the menu.
#include <gtest/gtest.h>

#include <string>

#include "data/player_file.h"
#include "data/values.h"
#include "game/game_fixture.h"
#include "game/main_module.h"
#include "game/session_state.h"
#include "platform/file_write.h"
#include "platform/files.h"
#include "platform/lost_directory.h"

namespace {

TEST(QuitCostTest, ConcealCostUsesTheSinglePrecisionTenth) {
  const struct {
    int64_t total, cost;
  } cases[] = {{5, 0}, {9, 0}, {10, 1}, {1000, 100}, {12345, 1234}, {0, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(ConcealCost(Currency::Whole(c.total)), Currency::Whole(c.cost)) << c.total;
  }
}

TEST(QuitCostTest, PrimeCostByWeaponLevel) {
  const struct {
    double level;
    int64_t cost;
  } cases[] = {{0, 0},    {1, 50},    {2, 100},   {3, 150},   {4, 230},  {5, 500},
               {6, 1000}, {7, 1500},  {8, 2000},  {9, 2500},  {10, 3000}, {11, 0},
               {-1, 0},   {2.5, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(PrimeCost(c.level), Currency::Whole(c.cost)) << c.level;
  }
}

class MainMenuTest : public GameFixture {
 protected:
  // Bob on his second entry of the day, so the caller's keys go straight to the menu.
  PlayerRecord Bob() { return Player("BOB SMITH", "BOBBY", kToday); }
  void Play(const PlayerRecord& bob, const std::string& keys) {
    PutPlayer(1, bob);
    Caller("\r" + keys);
    RunSession();
  }
  std::string Row(int row) { return console.Model().RowText(row); }
};

TEST_F(MainMenuTest, PanelShowsTheStandingAtColumn48) {
  PlayerRecord bob = Bob();
  bob.Cash = Currency::Whole(1234567);
  bob.Tally[3] = " 100";  // shares at the price 21
  bob.Helpers = 3;
  bob.ItemName[4] = "RUSTY BICYCLE";
  bob.ItemValue[4] = Currency::Whole(40);
  bob.ScroungesToday = Currency::Whole(12);
  PutPlayer(1, bob);
  Caller("\r");
  RunSession();
  // The screen as the menu left it (the session then ended on the silent caller).
  EXPECT_TRUE(Saw("\x1b[5;48f"));
  EXPECT_TRUE(Saw("$1,234,567\x1b[0m"));
  EXPECT_TRUE(Saw("$2,100\x1b[0m"));
  EXPECT_TRUE(Saw("$1,236,667\x1b[0m"));
  EXPECT_TRUE(Saw("BOBBY\x1b[0m"));
  EXPECT_TRUE(Saw("3 of 15\x1b[0m"));
  EXPECT_TRUE(Saw("1 of 30\x1b[0m"));
  EXPECT_TRUE(Saw("\x1b[18;48f"));
  EXPECT_EQ(Game().NetWorth, Currency::Whole(1236667));
}

TEST_F(MainMenuTest, WorthsAreRoundedDownFromTheUnroundedProduct) {
  // 3 x 0.33333 = 0.99999: no shares' worth yet, and the cash alone counts.
  WriteFile("vorntot.old", "3\r\n");
  PlayerRecord bob = Bob();
  bob.Tally[3] = " 0.33333";
  Play(bob, "");
  EXPECT_EQ(Game().StockWorth, Currency());
  EXPECT_EQ(Game().NetWorth, Currency::Whole(2000));
}

TEST_F(MainMenuTest, MessageMarkShowsOnceTheFileHoldsMoreThanItsFirstLine) {
  PlayerRecord bob = Bob();
  WriteFile("1.MSG", std::string("Message file killed on ") + kToday + "\r\n");
  Play(bob, "");
  EXPECT_FALSE(Saw("essage Menu"));
  NewCall();
  AppendToFile("1.MSG", "==========\r\n");
  Play(bob, "C");  // the colour switch shows the plain mark too
  EXPECT_TRUE(Saw("essage Menu"));
  EXPECT_TRUE(Saw("*M-essage Menu"));
}

TEST_F(MainMenuTest, ItemListShowsThirtySlotsOnTwoPages) {
  PlayerRecord bob = Bob();
  bob.ItemName[1] = "OLD TOASTER";
  bob.ItemCondition[1] = 45;
  bob.ItemValue[1] = Currency::Whole(1250);
  bob.ItemName[16] = "BRASS LAMP";
  bob.ItemCondition[16] = 7;
  bob.ItemValue[16] = Currency::Whole(3);
  Play(bob, "L\r");  // first page, Enter to the second; then the caller stays silent
  // Slot field of 3, three blanks, name field of 30, condition field of 10 (with its leading
  // blank), eleven blanks, the value.
  EXPECT_TRUE(Saw("1.    OLD TOASTER" + std::string(19, ' ') + " 45" + std::string(7 + 11, ' ') +
                  "$1,250"));
  EXPECT_TRUE(Saw("15.   " + std::string(30 + 10 + 11, ' ')));
  EXPECT_TRUE(Saw("16.   BRASS LAMP" + std::string(20, ' ') + " 7" + std::string(8 + 11, ' ') + "$3"));
  EXPECT_TRUE(Saw("30."));
  EXPECT_TRUE(Saw("       Item Name                    Condition           Value (est)"));
}

TEST_F(MainMenuTest, ItemListEndsEarlyOnE) {
  Play(Bob(), "Le");
  EXPECT_TRUE(Saw("15."));
  EXPECT_FALSE(Saw("16."));
}

TEST_F(MainMenuTest, HelpShowsTheHelpFile) {
  Play(Bob(), "h");
  EXPECT_TRUE(Saw("HELP LINE TWO"));
}

TEST_F(MainMenuTest, ViewTopTenWritesAndShowsTheLocalBulletin) {
  Play(Bob(), "VxT\r");  // a stray key asks again
  EXPECT_TRUE(Saw("View [\x1b"));
  EXPECT_TRUE(Saw("Top Ten Players!"));
  EXPECT_NE(ReadWholeFile("local.bul").value_or("").find("BOBBY"), std::string::npos);
}

TEST_F(MainMenuTest, AttackKeyWithNoAttacksLeftSaysSoForASecondAndReadsTheNextKey) {
  PlayerRecord bob = Bob();
  bob.AttacksLeft = 0;
  Play(bob, "Ah");
  const std::string text = "You have used all your attacks for today!!";
  // Centred (19 blanks' gap before 42 characters) in bright white on black.
  const size_t said = port.sent.find("\x1b[22;19f\x1b[1;37;40m" + text);
  ASSERT_NE(said, std::string::npos) << port.sent;
  const size_t cleared = port.sent.find("\x1b[22;1f\x1b[1;37;40m\x1b[0m\x1b[1;37;40m\x1b[0K", said);
  EXPECT_NE(cleared, std::string::npos);
  // The next key is the menu's again: H shows the help.
  EXPECT_NE(port.sent.find("HELP LINE TWO", cleared), std::string::npos);
}

TEST_F(MainMenuTest, ColourSwitchTwiceRestoresColour) {
  Play(Bob(), "CC");
  EXPECT_EQ(Door().ColourMode, -1);
}

TEST_F(MainMenuTest, LostCarrierAtTheMenuSavesThePlayerOffline) {
  PlayerRecord bob = Player("BOB SMITH", "BOBBY", kYesterday);
  PutPlayer(1, bob);
  Caller("\r");
  port.HangUp(clock.MonotonicMs() + 40000);
  RunSession();
  PlayerRecord after = ReadBack(1);
  EXPECT_EQ(after.LastPlayed, kToday);   // the first entry of the day was recorded
  EXPECT_EQ(Trim(after.Node), "999");    // and the player is offline again
}

// A bulletin that cannot be written (its directory does not exist) is a run-time error of the
// main module: the player is saved offline and the session ends in the error trap.
TEST_F(MainMenuTest, TopTenWithAnUnwritableBulletinEndsInTheErrorTrapWithThePlayerOffline) {
  WriteFile("sysop.cfg",
            "nodir/color.bul\r\nmono.bul\r\nN\r\n3\r\n5\r\n15\r\n5\r\n0\r\n5\r\n5000\r\n");
  PlayerRecord bob = Bob();
  bob.Cash = Currency::Whole(1500);
  PutPlayer(1, bob);
  Caller("\rVT");
  EXPECT_EQ(RunSession(), 1);
  PlayerRecord after = ReadBack(1);
  EXPECT_EQ(Trim(after.Node), "999");
  EXPECT_EQ(after.Cash, Currency::Whole(1500));
  const std::string log = ReadWholeFile("KELVANE.ERR").value_or("");
  EXPECT_EQ(log.rfind("Kelvane: ERROR #  76  in Line", 0), 0u) << log;
  EXPECT_FALSE(Saw("Top Ten Players!"));
}

// The disk fails the player record's write after a search of the scrounging screen: a run-time
// error, logged, with the player then saved offline and the record's cash as it was.
TEST_F(MainMenuTest, AFailedRecordWriteEndsInTheErrorTrapLoggedWithThePlayerOffline) {
  PlayerRecord bob = Bob();
  bob.Cash = Currency::Whole(1500);
  bool failed = false;
  SetFileWriteHook([&failed](const std::string& path, int fd, const char* data, size_t size,
                             int64_t offset) -> ssize_t {
    if (!failed && path.find("brindlox.ply") != std::string::npos && Door().DoorKey == "L") {
      failed = true;
      errno = EIO;
      return -1;
    }
    return RealFileWrite(fd, data, size, offset);
  });
  Play(bob, "GL");
  SetFileWriteHook(nullptr);
  ResetLostDirectory();  // the disk found again, as by the next run, to read what was left
  EXPECT_TRUE(failed);
  EXPECT_EQ(Door().DoorKey, "L");
  const std::string log = ReadWholeFile("KELVANE.ERR").value_or("");
  EXPECT_EQ(log.rfind("Kelvane: ERROR #  57  in Line", 0), 0u) << log;
  EXPECT_EQ(log.find("\n"), log.size() - 1);  // one line
  PlayerRecord after = ReadBack(1);
  EXPECT_EQ(Trim(after.Node), "999");
  EXPECT_EQ(after.Cash, Currency::Whole(1500));
}

TEST_F(MainMenuTest, RecordOfGarbageNumbersIsShownAsItIs) {
  PlayerRecord bob = Bob();
  bob.Cash = Currency::FromRaw(-7777777777777);
  bob.Helpers = -2147483647;
  bob.Scrounge = 2147483647;
  bob.Kismet = -5;
  bob.Tally[3] = "garbage";
  bob.Tally[10] = "-3";
  for (int i = 1; i <= 30; ++i) {
    bob.ItemName[i] = std::string(30, '\x01');
    bob.ItemCondition[i] = -2147483647 - 1;
    bob.ItemValue[i] = Currency::FromRaw(1234567890123);
  }
  Play(bob, "L\r\rCQ\rN");
  EXPECT_TRUE(Saw("-$777,777,778\x1b[0m"));
  EXPECT_TRUE(Saw("2147483648\x1b[0m"));  // the stat plus its bonus, as a SINGLE
  EXPECT_TRUE(Saw("-2147483647 of 15\x1b[0m"));
  EXPECT_TRUE(Saw("-2147483648"));
  EXPECT_TRUE(Saw("SCREEN vorna.022"));  // the conceal offer, too dear
  EXPECT_FALSE(Saw("SCREEN vorna.024"));  // no priming for a weapon level of -3
  EXPECT_EQ(Trim(ReadBack(1).Node), "999");
}

// The quit offers: conceal for items of value, prime for a weapon.
class QuitTest : public MainMenuTest {};

TEST_F(QuitTest, ConcealOfItemsWorthFiveCostsOne) {
  PlayerRecord bob = Bob();
  bob.ItemName[2] = "BENT SPOON";
  bob.ItemValue[2] = Currency::Whole(5);
  Play(bob, "QYN");
  EXPECT_TRUE(Saw("SCREEN vorn.020"));
  EXPECT_TRUE(Saw("\x1b[9;36f"));
  PlayerRecord after = ReadBack(1);
  EXPECT_EQ(after.Cash, Currency::Whole(1999));
  EXPECT_EQ(TrimRight(after.Tally[2]), "CONCEAL");
  EXPECT_EQ(Trim(after.Node), "999");
}

TEST_F(QuitTest, ConcealOfItemsWorthAThousandCostsAHundred) {
  PlayerRecord bob = Bob();
  bob.ItemName[1] = "PIANO";
  bob.ItemValue[1] = Currency::Whole(600);
  bob.ItemName[30] = "ORGAN";
  bob.ItemValue[30] = Currency::Whole(400);
  Play(bob, "QxYN");  // a stray key is read again
  EXPECT_EQ(ReadBack(1).Cash, Currency::Whole(1900));
}

TEST_F(QuitTest, OffersThePlayerCannotAffordShowTheirScreens) {
  PlayerRecord bob = Bob();
  bob.Cash = Currency::Whole(40);
  bob.ItemName[1] = "CAR";
  bob.ItemValue[1] = Currency::Whole(5000);
  bob.Tally[10] = " 1";
  Play(bob, "Q\r\rN");
  EXPECT_TRUE(Saw("SCREEN vorn.022"));
  EXPECT_TRUE(Saw("SCREEN vorn.025"));
  EXPECT_EQ(ReadBack(1).Cash, Currency::Whole(40));
}

TEST_F(QuitTest, NothingOfValueShowsTheTooDearScreenOnlyToADebtor) {
  const struct {
    int64_t cash;
    bool tooDear;
  } cases[] = {{-50, true}, {0, false}, {2000, false}};
  for (const auto& c : cases) {
    NewCall();
    PlayerRecord bob = Bob();
    bob.Cash = Currency::Whole(c.cash);
    Play(bob, "Q\rN");
    EXPECT_EQ(Saw("SCREEN vorn.022"), c.tooDear) << c.cash;
    EXPECT_FALSE(Saw("SCREEN vorn.020")) << c.cash;
    EXPECT_EQ(ReadBack(1).Cash, Currency::Whole(c.cash)) << c.cash;
  }
}

TEST_F(QuitTest, PrimeOfferByWeaponLevel) {
  const struct {
    const char* level;
    bool offered;
    int64_t cash;
  } cases[] = {{" 4", true, 2000 - 230}, {" 0", false, 2000}, {" 12", false, 2000}};
  for (const auto& c : cases) {
    NewCall();
    PlayerRecord bob = Bob();
    bob.Tally[10] = c.level;
    Play(bob, "QYN");
    EXPECT_EQ(Saw("SCREEN vorn.024"), c.offered) << c.level;
    PlayerRecord after = ReadBack(1);
    EXPECT_EQ(after.Cash, Currency::Whole(c.cash)) << c.level;
    EXPECT_EQ(TrimRight(after.Tally[6]), c.offered ? "PRIME" : "0") << c.level;
  }
}

TEST_F(QuitTest, QuitKeepsScoreValuesAnotherNodeWroteMeanwhile) {
  PutPlayer(1, Bob());
  GameSession& g = Game();
  g.Players.Open();
  g.RecordNumber = 1;
  g.Player = Bob();
  g.UserName = "BOB SMITH";
  g.HookSaves = SaveFrom::kBuffer;
  g.Score.LastMaintDate = kYesterday;  // what this session read at its start
  // Meanwhile another node's maintenance has moved the score file on to today.
  std::string now = std::string("\"ACE\"\r\n5000\r\n\"01-02-2024\"\r\n\"NOBODY\"\r\n0\r\n\"") +
                    kToday + "\"\r\n3\r\n";
  WriteFile("brindlox.dat", now);
  Caller("N");
  try {
    QuitSequence();
  } catch (const SessionEnd&) {
  }
  std::string score = ReadWholeFile("brindlox.dat").value();
  EXPECT_NE(score.find(std::string("\"") + kToday + "\""), std::string::npos) << score;
  EXPECT_EQ(score.find(kYesterday), std::string::npos) << score;
}

}  // namespace

// EXCHANGE: buying and selling shares at the day's price within the limits, the panel, the
// price history.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "data/player_file.h"
#include "data/values.h"
#include "game/attack.h"
#include "game/equip.h"
#include "game/exchange.h"
#include "game/extra.h"
#include "game/game_fixture.h"
#include "game/grabage.h"
#include "game/main_module.h"
#include "game/sent_at.h"
#include "messages/bulletin.h"
#include "platform/files.h"

namespace {

// Plays trades at the share exchange through whole sessions and checks the saved cash and holding,
// the panel and the price history. Two tests call screens directly, because a session's start-up
// would restore a missing file or because the record number itself has to be wrong. The last test
// stands apart and checks that the game modules report distinct error locations. Sessions and
// direct calls alike end when the scripted caller falls silent or an error is trapped.
class ExchangeTest : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    WriteScreens({"vorn.021"});
  }
  // Bob at the exchange; the share price of the fixture is 21 and the limit 5000 shares.
  PlayerRecord Play(int64_t cash, const char* shares, const std::string& keys) {
    PlayerRecord bob = Player("BOB SMITH", "BOBBY", kToday);
    bob.Cash = Currency::Whole(cash);
    // Tally slot 3 holds the number of shares as text.
    bob.Tally[3] = shares;
    return PlaySession(bob, "\r" + keys);
  }
};

// At $21 a share, 10 shares cost $210 and leave $790 of $1,000. An order is carried out or refused
// as a whole: 48 shares cost $1,008, so they are refused with $1,000 and accepted with $1,008.
// Fractions are cut to whole shares, so 2.7 buys 2 for $42 and 0.5 sells none. The limit of 5,000
// binds purchases only, and a holding already above it can still be sold.
TEST_F(ExchangeTest, TradesWithinTheLimits) {
  const struct {
    const char* name;
    int64_t cash;
    const char* shares;
    // J opens the exchange, where B buys and S sells; the number and Enter follow. The exchange
    // stays open, so the last case buys 10 and sells 4 in one visit: 1000 - 210 + 84 = 874.
    const char* keys;
    int64_t cashAfter;
    double sharesAfter;
  } cases[] = {
      {"buy", 1000, " 0", "JB10\r", 790, 10},
      {"buy up to the limit", 1000, " 4990", "JB10\r", 790, 5000},
      {"one over the limit", 1000, " 4990", "JB11\r", 1000, 4990},
      {"more than affordable", 1000, " 0", "JB48\r", 1000, 0},
      {"all that is affordable", 1008, " 0", "JB48\r", 0, 48},
      {"cash below the price", 20, " 0", "JB1\r", 20, 0},
      {"nothing typed", 1000, " 0", "JB\r", 1000, 0},
      {"letters", 1000, " 0", "JBabc\r", 1000, 0},
      {"a fraction buys whole shares", 1000, " 0", "JB2.7\r", 958, 2},
      {"above the limit cannot buy", 1000, " 6000", "JB1\r", 1000, 6000},
      {"above the limit can sell", 0, " 6000", "JS1000\r", 21000, 5000},
      {"sell all", 5, " 30", "JS30\r", 635, 0},
      {"sell more than held", 5, " 30", "JS31\r", 5, 30},
      {"sell negative", 5, " 30", "JS-2\r", 5, 30},
      {"sell letters", 5, " 30", "JSx\r", 5, 30},
      {"a fraction sells whole shares", 5, " 30", "JS0.5\r", 5, 30},
      {"buy then sell", 1000, " 0", "JB10\rS4\r", 874, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerRecord after = Play(c.cash, c.shares, c.keys);
    EXPECT_EQ(after.Cash, Currency::Whole(c.cashAfter));
    EXPECT_EQ(TallyValue(after, 3), c.sharesAfter);
  }
}

TEST_F(ExchangeTest, PanelAndPromptsShowTheHolding) {
  Play(1000, " 0", "JB10\rS");
  EXPECT_TRUE(Saw("Maximum Shares: "));
  EXPECT_TRUE(Saw("5,000"));
  EXPECT_TRUE(Saw("Current Buy/Sell Price: $21"));
  EXPECT_TRUE(At(7, 39, "$1,000"));
  EXPECT_TRUE(At(8, 39, "$"));
  EXPECT_TRUE(At(20, 20, "Buy how many MAX: "));
  // The most that $1,000 buys at $21: 47 shares cost $987, and one more would be too many.
  EXPECT_TRUE(Saw("47"));
  // After the purchase the panel is blanked and printed again.
  EXPECT_TRUE(At(7, 39, std::string(19, ' ')));
  EXPECT_TRUE(At(7, 39, "$790"));
  EXPECT_TRUE(At(8, 39, "$210"));
  // Cash and share value add up to this row: $790 + $210 = $1,000.
  EXPECT_TRUE(At(9, 39, "$1,000"));
  EXPECT_TRUE(At(10, 39, "10"));
  EXPECT_TRUE(At(20, 20, "Sell how many MAX: "));
}

TEST_F(ExchangeTest, HistoryIsShownThenTheScreenAgain) {
  WriteFile("vorntot.hst", "Stock prices on 03-01-2024 were $19\r\nStock prices on 03-02-2024 were $23\r\n");
  Play(1000, " 0", "JV\r");
  EXPECT_TRUE(Saw("were $23"));
  const std::string sent = port.sent;
  // The search starts at the history text, so the drawing of the screen on entry does not count;
  // only a second drawing after the history passes.
  EXPECT_NE(sent.find("SCREEN vorn.021", sent.find("were $23")), std::string::npos);
}

TEST_F(ExchangeTest, MissingHistoryIsReportedAndTheScreenRedrawn) {
  // Called on its own: a session's start-up would create the history again.
  PutPlayer(1, Player("BOB SMITH", "BOBBY", kToday));
  DeleteFile("vorntot.hst");
  Caller("V");
  Single record = 1;
  Currency maxShares = Currency::Whole(5000);
  EXPECT_THROW(EXCHANGE(record, maxShares), SessionEnd);  // the silent caller, after the history
  const std::string sent = port.sent;
  const size_t missing = sent.find("File not found!");
  // This must stop the test on failure, since the next search starts from the position found here.
  ASSERT_NE(missing, std::string::npos);
  EXPECT_NE(sent.find("SCREEN vorn.021", missing), std::string::npos);
  // The caller's silence ends the session with an exception, yet the record has been saved with
  // its node changed first.
  EXPECT_EQ(Trim(ReadBack(1).Node), "999");
}

TEST_F(ExchangeTest, PriceOfZeroSellsNothingToBuy) {
  // At a price of 0 the cash sets no bound on the number of shares, so the order for 5 must leave
  // both cash and holding unchanged.
  WriteFile("vorntot.old", "0\r\n");
  PlayerRecord after = Play(1000, " 0", "JB5\r");
  EXPECT_EQ(after.Cash, Currency::Whole(1000));
  EXPECT_EQ(TallyValue(after, 3), 0);
}

}  // namespace

namespace {

// Both sub-screens end a run-time error through the error trap with their own location; a record
// that could not be read is not written back.
TEST_F(ExchangeTest, RecordMissingGoesToTheErrorTrap) {
  const struct {
    const char* name;
    // EXCHANGE takes a second argument and EQUIP does not; lambdas without captures give both the
    // same signature, so they fit one plain function pointer.
    void (*screen)(Single&);
    const char* location;
  } cases[] = {
      {"exchange",
       [](Single& r) {
         Currency maxShares = Currency::Whole(5000);
         EXCHANGE(r, maxShares);
       },
       "in Line 1010 "},
      {"equip", [](Single& r) { EQUIP(r); }, "in Line 1000 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PutPlayer(1, Player("BOB SMITH", "BOBBY", kToday));
    const std::string before = PlayerBytes();
    // Removing the log makes sure that the location found below was written by this case and not
    // by an earlier one.
    DeleteFile("KELVANE.ERR");
    Single record = 3;  // beyond the file's one record
    EXPECT_THROW(c.screen(record), SessionEnd);
    // If no log was written, the search runs on an empty string and fails the check instead of
    // reading a value that is not there.
    EXPECT_NE(ReadWholeFile("KELVANE.ERR").value_or("").find(c.location), std::string::npos);
    // Comparing the whole player file catches a write to the existing record as well as a file
    // that has grown.
    EXPECT_EQ(PlayerBytes(), before);
  }
}

// KELVANE.ERR tells the modules apart only by the location each handler reports.
TEST(ErrorLocationTest, EveryGameModuleReportsItsOwnLocation) {
  // The list is kept by hand, so a new location is checked for clashes only once it is added here.
  const int locations[] = {kStartUpLocation,      kPlayerEntryLocation,  kMainMenuLocation,
                           kQuitLocation,         kExtraLocation,        kExtraViewAllLocation,
                           kBulletinLocation,     kGrabageLocation,      kEquipLocation,
                           kExchangeLocation,     kAttackLocation,       kAttackTargetLocation,
                           kAttackTalkLocation,   kAttackGoodsLocation,  kAttackShootLocation};
  std::set<int> seen;
  // Inserting into the set reports false for a number already present, so a failure names the
  // location that is used twice.
  for (int location : locations) EXPECT_TRUE(seen.insert(location).second) << location;
}

}  // namespace

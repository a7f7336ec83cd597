// The main module's own screens: the bank of scrounges, the search for helpers, stat levels and
// dumping, played from the menu by a scripted caller.
#include <gtest/gtest.h>

#include <string>

#include "data/player_file.h"
#include "data/values.h"
#include "game/game_fixture.h"
#include "game/sent_at.h"
#include "game/session_state.h"
#include "platform/files.h"

namespace {

// Plays whole sessions from the main menu and checks two results: the player record saved at the
// end and the text sent to the caller. A test alters the record from Bob, passes it to Play with a
// string of keys, and compares the record that comes back. The first key opens a screen (W, F, B
// or D) and the following ones are typed inside it. Saw and At then search what was sent during
// that session. SetUp must run first, since it provides the screen files these menu choices
// display.
class MenuScreensTest : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    WriteScreens({"vorn.007", "vorn.008", "vorn.017"});
  }
  // Bob on his second entry of the day: the keys after the title's Enter reach the menu.
  PlayerRecord Bob() {
    PlayerRecord bob = Player("BOB SMITH", "BOBBY", kToday);
    bob.ScroungesToday = Currency::Whole(10);
    return bob;
  }
  // Plays the keys; the caller then stays silent and the session ends with the player saved.
  // Each call is a fresh session with the day's entries not used up.
  PlayerRecord Play(const PlayerRecord& bob, const std::string& keys) {
    return PlaySession(bob, "\r" + keys);
  }
};

TEST_F(MenuScreensTest, BankMovesScroungesWithinTheLimits) {
  // In keys the first W opens the bank, and the next D or W picks deposit or withdraw. An amount
  // is taken whole or refused whole: with 995 banked and a limit of 999, 4 is accepted, while 5
  // would make 1000 and moves nothing.
  const struct {
    const char* name;
    const char* banked;
    int64_t today, maxBanked;
    const char* keys;
    double bankedAfter, todayAfter;
  } cases[] = {
      {"deposit", "", 10, 999, "WD4\r", 4, 6},
      {"deposit all of today", " 3", 10, 999, "WD10\r", 13, 0},
      {"deposit a fraction", "", 10, 999, "WD2.5\r", 2.5, 7.5},
      {"deposit up to the limit", " 995", 10, 999, "WD4\r", 999, 6},
      {"deposit over the limit, though less would fit", " 995", 10, 999, "WD5\r", 995, 10},
      {"deposit more than today", "", 10, 999, "WD11\r", 0, 10},
      {"deposit nothing", "", 10, 999, "WD0\r", 0, 10},
      {"deposit letters", "", 10, 999, "WDab\r", 0, 10},
      {"deposit negative", "", 10, 999, "WD-5\r", 0, 10},
      {"deposit with no scrounges is ignored", " 4", 0, 999, "WD3\r", 4, 0},
      {"withdraw", " 5", 2, 999, "WW3\r", 2, 5},
      {"withdraw all", " 5", 2, 999, "WW5\r", 0, 7},
      {"withdraw more than banked", " 5", 2, 999, "WW6\r", 5, 2},
      {"withdraw with nothing banked is ignored", "", 2, 999, "WW3\r", 0, 2},
      {"two deposits", "", 10, 999, "WD3\rD2\r", 5, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The limit reaches the game through this file, so it has to be written before Play starts the
    // session.
    WriteFile("makeup.dat", std::to_string(c.maxBanked) + "\r\n");
    PlayerRecord bob = Bob();
    // The banked amount is held as text, and an empty string counts as 0: depositing 4 into it
    // leaves 4.
    bob.Tally[5] = c.banked;
    bob.ScroungesToday = Currency::Whole(c.today);
    PlayerRecord after = Play(bob, c.keys);
    EXPECT_EQ(TallyValue(after, 5), c.bankedAfter);
    EXPECT_EQ(after.ScroungesToday.ToDouble(), c.todayAfter);
  }
}

// The bank counts in CURRENCY: what it stores is the exact sum, to four places.
TEST_F(MenuScreensTest, BankSumsFractionsExactly) {
  // These sums go wrong in binary floating point: 0.1 + 0.2 gives 0.30000000000000004 and 0.3 -
  // 0.1 gives 0.19999999999999998. Either would show up in the stored text.
  const struct {
    const char* banked;
    double today;
    const char* keys;
    const char* tallyAfter;
    double todayAfter;
  } cases[] = {
      {" 0.1", 0.2, "WD.2\r", " 0.3", 0},
      {" 0.3", 0.1, "WW0.1\r", " 0.2", 0.2},
      {" 0.0001", 1, "WD.003\r", " 0.0031", 0.997},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    PlayerRecord bob = Bob();
    bob.Tally[5] = c.banked;
    bob.ScroungesToday = Currency::FromDouble(c.today);
    PlayerRecord after = Play(bob, c.keys);
    // Only the right side is trimmed, so the leading blank is checked as part of the stored form.
    EXPECT_EQ(TrimRight(after.Tally[5]), c.tallyAfter);
    EXPECT_EQ(after.ScroungesToday, Currency::FromDouble(c.todayAfter));
  }
}

TEST_F(MenuScreensTest, BankShowsItsValuesAndRepaintsThemAfterADeposit) {
  PlayerRecord bob = Bob();
  bob.Tally[5] = " 120";
  bob.ScroungesToday = Currency::Whole(8);
  Play(bob, "WD3\r");
  // At finds text sent at a position at any time in the session, not just what is there at the
  // end. That is why both the old 120 and the new 123 can be expected at row 7.
  EXPECT_TRUE(At(7, 41, "120"));
  EXPECT_TRUE(At(8, 41, "999"));
  EXPECT_TRUE(At(9, 41, "8"));
  EXPECT_TRUE(At(17, 23, "Deposit how many? "));
  // After the deposit both rows are blanked and printed again.
  EXPECT_TRUE(At(7, 41, "      "));
  EXPECT_TRUE(At(7, 41, "123"));
  EXPECT_TRUE(At(9, 41, "      "));
  EXPECT_TRUE(At(9, 41, "5"));
}

// The bank table shows that the amounts stay put in this case; here the prompt itself must not
// appear.
TEST_F(MenuScreensTest, WithdrawPromptOnlyWhenSomethingIsBanked) {
  Play(Bob(), "WW");
  EXPECT_FALSE(Saw("Withdraw how many?"));
}

TEST_F(MenuScreensTest, HelperSearchSucceedsOrFailsByCharisma) {
  const struct {
    int32_t charisma;
    int32_t helpers, searches;
    int64_t today;
    const char* message;
  } cases[] = {
      // A roll of 1 to 30 never exceeds 30 and always exceeds 0.
      {30, 3, 1, 13, "worker and gain"},
      {0, 2, 1, 10, "was not good enough!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.charisma);
    PlayerRecord bob = Bob();
    bob.Charisma = c.charisma;
    bob.Helpers = 2;
    // F opens the search, L looks for a helper and Enter moves on from the result. Success adds
    // one helper and three scrounges, 10 becoming 13; failure adds neither but still uses up a
    // search.
    PlayerRecord after = Play(bob, "FL\r");
    EXPECT_EQ(after.Helpers, c.helpers);
    EXPECT_EQ(after.HelperSearches, c.searches);
    EXPECT_EQ(after.ScroungesToday, Currency::Whole(c.today));
    EXPECT_TRUE(Saw(c.message));
    EXPECT_TRUE(At(3, 43, "2"));   // helpers
    EXPECT_TRUE(At(4, 43, "5"));   // searches a day
    EXPECT_TRUE(At(5, 43, "5"));   // searches left
    EXPECT_TRUE(At(6, 43, "15"));  // most helpers
    EXPECT_TRUE(At(5, 43, "4"));   // one search used either way
    // The helper count is printed anew only after a success, so a 3 here must be absent when the
    // search fails.
    EXPECT_EQ(At(3, 43, "3"), c.helpers == 3);
  }
}

TEST_F(MenuScreensTest, LastHelperThenBothMaximumMessages) {
  PlayerRecord bob = Bob();
  bob.Charisma = 30;
  bob.Helpers = 14;  // one below the most allowed
  // The first L brings 14 helpers to 15 and the second is refused inside the screen. M returns to
  // the menu, where F is refused too. The two messages differ only in "number" and "amount", so
  // both places are proved.
  PlayerRecord after = Play(bob, "FL\rLMF");
  EXPECT_EQ(after.Helpers, 15);
  EXPECT_EQ(after.HelperSearches, 1);  // the refused L used no search
  EXPECT_TRUE(Saw("You already have the maximum number of workers!!"));
  EXPECT_TRUE(Saw("You already have the maximum amount of workers!!"));
}

TEST_F(MenuScreensTest, NoSearchesLeftRefusedAtTheMenu) {
  PlayerRecord bob = Bob();
  // HelperSearches counts searches used, not those left, so 5 of 5 means none remain.
  bob.HelperSearches = 5;
  PlayerRecord after = Play(bob, "F");
  EXPECT_TRUE(Saw("You have used all your searches for today!!"));
  EXPECT_FALSE(Saw("SCREEN vorn.008"));
  EXPECT_EQ(after.HelperSearches, 5);
}

TEST_F(MenuScreensTest, EachLevelKeyRaisesItsOwnStat) {
  PlayerRecord bob = Bob();
  bob.Scrounge = 10;
  bob.Charisma = 11;
  bob.Kismet = 12;
  bob.Pilfer = 13;
  bob.Bargain = 14;
  bob.Cash = Currency::Whole(20000);
  // The first B opens the screen and the last one raises Bargain; the small s shows that case does
  // not matter. Every stat starts at a different value, so a key that raised the wrong one would
  // be noticed.
  PlayerRecord after = Play(bob, "BsCKPB");
  EXPECT_EQ(after.Scrounge, 11);
  EXPECT_EQ(after.Charisma, 12);
  EXPECT_EQ(after.Kismet, 13);
  EXPECT_EQ(after.Pilfer, 14);
  EXPECT_EQ(after.Bargain, 15);
  // A level costs 200 times the stat's present value, so these five cost 12,000 together and leave
  // $8,000.
  EXPECT_EQ(after.Cash, Currency::Whole(20000 - 200 * (10 + 11 + 12 + 13 + 14)));
  EXPECT_TRUE(At(5, 36, "10"));
  EXPECT_TRUE(At(5, 48, "$2,000"));
  EXPECT_TRUE(At(5, 36, "11"));
  EXPECT_TRUE(At(5, 48, "$2,200"));
  EXPECT_TRUE(At(9, 36, "14"));
  EXPECT_TRUE(At(9, 48, "$2,800"));
  EXPECT_TRUE(At(18, 38, "$20,000"));
  EXPECT_TRUE(At(18, 38, "$8,000"));
}

TEST_F(MenuScreensTest, LevelAt24BecomesMaxedThenRefused) {
  PlayerRecord bob = Bob();
  bob.Kismet = 24;
  bob.Cash = Currency::Whole(10000);
  // The first K costs 24 * 200 = 4,800 and leaves 5,200. A further level at 25 * 200 = 5,000 would
  // still be affordable, so the second K is refused by the cap and not for lack of cash.
  PlayerRecord after = Play(bob, "BKK");
  EXPECT_EQ(after.Kismet, 25);
  EXPECT_EQ(after.Cash, Currency::Whole(5200));
  EXPECT_TRUE(At(7, 48, "$4,800"));
  EXPECT_TRUE(At(7, 48, "MAXED!"));
  EXPECT_TRUE(Saw("You're MAXED OUT in that value!!"));
}

TEST_F(MenuScreensTest, LevelOneDollarShortIsRefused) {
  PlayerRecord bob = Bob();
  // Level 10 costs 2,000, one dollar more than the cash below.
  bob.Pilfer = 10;
  bob.Cash = Currency::Whole(1999);
  PlayerRecord after = Play(bob, "BP");
  EXPECT_TRUE(Saw("You don't have enough cash!!"));
  EXPECT_EQ(after.Pilfer, 10);
  EXPECT_EQ(after.Cash, Currency::Whole(1999));
}

TEST_F(MenuScreensTest, DumpSellsAllButBooksAtHalfValue) {
  PlayerRecord bob = Bob();
  bob.Cash = Currency::Whole(100);
  // Half of 101 is 50.5 and pays 50; half of 40.8 is 20.4 and pays 20. The gaps between slots
  // check that selling goes on past an empty one, and the cursed book that BOOK need not begin the
  // name to be kept.
  const struct {
    int slot;
    const char* name;
    double value;
  } items[] = {
      {1, "RUSTY BICYCLE", 101},             // 50
      {2, "BENT SPOON", 1},                  // at least 1
      {4, "BOOK OF WISDOM", 500},            // kept
      {5, "CURSED BOOK OF GLOOM", 300},      // kept
      {7, "CRACKED VASE", 0.5},              // at least 1
      {9, "OLD RADIO", 40.8},                // 20
  };
  for (const auto& i : items) {
    bob.ItemName[i.slot] = i.name;
    bob.ItemValue[i.slot] = Currency::FromDouble(i.value);
    // A condition other than 0 is needed for the later check that a sale clears it.
    bob.ItemCondition[i.slot] = 50;
  }
  PlayerRecord after = Play(bob, "DY\r");
  EXPECT_EQ(after.Cash, Currency::Whole(100 + 50 + 1 + 1 + 20));
  for (int slot : {1, 2, 7, 9}) {
    EXPECT_TRUE(SlotEmpty(after, slot)) << slot;
    EXPECT_EQ(after.ItemValue[slot].raw, 0) << slot;
    EXPECT_EQ(after.ItemCondition[slot], 0) << slot;
  }
  EXPECT_EQ(Trim(after.ItemName[4]), "BOOK OF WISDOM");
  EXPECT_EQ(Trim(after.ItemName[5]), "CURSED BOOK OF GLOOM");
  EXPECT_EQ(after.ItemValue[5], Currency::Whole(300));
  EXPECT_TRUE(Saw("It is Done!"));
  EXPECT_TRUE(At(5, 48, "$172"));  // the status panel's cash after the last sale
  EXPECT_TRUE(At(17, 48, "        "));
  EXPECT_TRUE(At(17, 48, "2 of 30"));
}

TEST_F(MenuScreensTest, DumpWithOnlyBooksOrRefusedChangesNothing) {
  const struct {
    const char* keys;
    bool done;
  } cases[] = {{"DY\r", true}, {"DN", false}, {"Dx", false}};
  // The first row prints the message and the later two expect it missing, so this relies on each
  // session starting with nothing recorded as sent.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    PlayerRecord bob = Bob();
    bob.Cash = Currency::Whole(70);
    bob.ItemName[3] = "BOOK OF LUCK";
    bob.ItemValue[3] = Currency::Whole(10);
    // The refused rows need something that could be sold; otherwise unchanged cash would prove
    // nothing. A wrongly sold can would pay 4 and make the cash 74.
    if (!c.done) {
      bob.ItemName[6] = "TIN CAN";
      bob.ItemValue[6] = Currency::Whole(8);
    }
    PlayerRecord after = Play(bob, c.keys);
    EXPECT_EQ(after.Cash, Currency::Whole(70));
    EXPECT_EQ(Trim(after.ItemName[3]), "BOOK OF LUCK");
    EXPECT_EQ(Saw("It is Done!"), c.done);
    if (!c.done) {
      EXPECT_EQ(Trim(after.ItemName[6]), "TIN CAN");
    }
  }
}

}  // namespace

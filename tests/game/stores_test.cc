// Selling at the stores: offers by the day's rates, bargaining and expulsion, bad bargains and
// lock-outs, the item listing, the items the stores refuse, and the paid removal of a cursed book.
#include "game/stores.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "data/player_file.h"
#include "data/values.h"
#include "game/draws.h"
#include "game/game_fixture.h"
#include "platform/console.h"

namespace {

Currency Money(int64_t whole) { return Currency::Whole(whole); }
// Raw amounts count ten-thousandths, so Raw(12500) is 1.25 and Money(2000) has a raw value of
// 20000000.
Currency Raw(int64_t raw) { return Currency::FromRaw(raw); }

// The draw that makes INT(RND x 30) give r.
float Bargain(int r) { return (static_cast<float>(r) + 0.5f) / 30.0f; }

// The offer is value x rate / 10 with the fraction dropped, then lifted to 1 if nothing is left. 7
// at rate 3 gives 2.1, so 2; 12.50 at rate 10 gives 12; 5 at rate 1 gives 0.5, so 1. Even an item
// worth 0 fetches 1.
TEST(StoreOfferTest, ValueTimesRateInTenthsRoundedDownAtLeastOne) {
  const struct {
    Currency value;
    Single rate;
    int64_t offer;
  } cases[] = {
      {Money(600), 4, 240}, {Money(600), 10, 600}, {Money(600), 1, 60},
      {Money(5), 1, 1},     {Money(7), 3, 2},      {Raw(125000), 10, 12},
      {Money(19), 5, 9},    {Money(0), 7, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StoreOffer(c.value, c.rate), Money(c.offer)) << c.value.raw << " x " << c.rate;
  }
}

// The new offer is offer + offer x draw, kept to four decimals: 151 with a draw of 0.25 becomes
// 188.75. The extra 1 comes in only when the draw adds nothing at all; a draw of 0.00001 on 100
// adds 0.001 and is left at that.
TEST(StoreOfferTest, ARaiseAddsTheDrawsShareAndKeepsTheFraction) {
  const struct {
    Currency offer;
    float draw;
    Currency raised;
  } cases[] = {
      {Money(100), 0.5f, Money(150)},   {Money(100), 0.0f, Money(101)},
      {Money(1), 0.25f, Raw(12500)},    {Money(151), 0.25f, Raw(1887500)},
      {Money(100), 0.00001f, Raw(1000010)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RaisedOffer(c.offer, c.draw), c.raised) << c.offer.raw << " " << c.draw;
  }
}

// The fixture's stores buy at rate s % 10 + 1: store 3 at 4, store 9 at 10, store 10 at 1.
class StoresTest : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    WriteScreens({"vorn.010", "vorna.010", "vorn.018", "vorna.018"});
  }
  // Two sellable items are enough for these tests: the piano at 600 makes the rate visible in the
  // offer, and the tuba at 100 turns the raises into easy percentages.
  PlayerRecord Bob() {
    PlayerRecord bob = Player("BOB SMITH", "BOBBY", kToday);
    bob.ItemName[1] = "PIANO";
    bob.ItemValue[1] = Money(600);
    bob.ItemCondition[1] = 80;
    bob.ItemName[2] = "TUBA";
    bob.ItemValue[2] = Money(100);
    return bob;
  }
  // A session from the menu: the keys after the menu's S; afterwards the record as saved.
  PlayerRecord Sell(const PlayerRecord& bob, const std::string& keys) {
    // Enter passes the title and S opens the sell choice, so `keys` starts with S for the stores
    // or C for the cursed book. Unlike Stores, this goes through a whole session and its saving.
    return PlaySession(bob, "\rS" + keys);
  }
  // The stores screen on its own, from entering it to Q at the store prompt, so the screen stays
  // as the stores left it; afterwards the session's record buffer.
  PlayerRecord Stores(const PlayerRecord& bob, const std::string& keys) {
    PutPlayer(1, bob);
    // StoresScreen is called directly here, so the record number, the open player file, the player
    // buffer, the lock-out limit and the rates have to be in place before it starts.
    GameSession& g = Game();
    g.RecordNumber = 1;
    g.Players.Open();
    g.Player = bob;
    g.Settings.LockOutAfter = 5;
    // Same rates as in a full session: store 3 buys at 4, store 9 at 10, and stores 10 and 20 at
    // 1.
    for (int s = 1; s <= 20; ++s) g.StorePercent[s] = static_cast<Single>(s % 10 + 1);
    Caller(keys);
    StoresScreen();
    g.Players.Close();
    // This is the buffer in memory, not a record read back from the file; tests that care about
    // what was saved use Sell or ReadBack.
    return g.Player;
  }
  const Cell& At(int row, int col) { return console.Model().At(row, col); }
  // Rows and columns count from 1 as on the screen, while the row's text is indexed from 0, hence
  // the col - 1.
  std::string Cells(int row, int col, int n) {
    const std::string text = console.Model().RowText(row);
    return text.substr(static_cast<size_t>(col - 1), static_cast<size_t>(n));
  }
};

// Store 3 buys at 4 tenths, so 600 x 4 / 10 = 240 and the cash goes from 2000 to 2240. A sale
// leaves the caller at the item prompt, which is why two Q entries follow: one for the items, one
// for the stores.
TEST_F(StoresTest, AcceptedOfferPaysAndEmptiesTheSlot) {
  PlayerRecord after = Sell(Bob(), "S3\r1\rAQ\rQ\r");
  EXPECT_TRUE(SawText("Greetings!"));
  EXPECT_TRUE(SawText("You think...this item is listed at $600."));
  EXPECT_TRUE(SawText("Ah! a PIANO."));
  EXPECT_TRUE(SawText("I'll buy it for $240."));
  EXPECT_EQ(after.Cash, Money(2240));
  EXPECT_TRUE(SlotEmpty(after, 1));
  EXPECT_EQ(after.ItemValue[1], Money(0));
  EXPECT_EQ(after.ItemCondition[1], 0);
  EXPECT_EQ(after.StoreSales[3], 1);
  EXPECT_EQ(after.BadBargains[3], 0);
  EXPECT_EQ(Trim(after.Node), "999");
}

// Cash or a count that would leave its range stops the session with error 6; nothing wraps.
TEST_F(StoresTest, ASaleBeyondTheRangeOfCashOrCountIsErrorSix) {
  // Store 9 pays the full value. In the first case 919,999,999,999,000 + 3,000,000,000,000 is more
  // than a signed 64-bit count of ten-thousandths can hold, about 922,337,203,685,477, so the cash
  // stays put. In the second the cash is credited before the count fails, so 2100 remains although
  // the sales count does not move.
  const struct {
    const char* what;
    Currency cash;
    Currency value;
    int32_t sales;
    Currency cashAfter;
    int32_t salesAfter;
  } cases[] = {
      {"cash", Money(919999999999000), Money(3000000000000), 0, Money(919999999999000), 0},
      {"sales count", Money(2000), Money(100), INT32_MAX, Money(2100), INT32_MAX},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A report left by the previous case would satisfy the search for error 6 even if this case
    // raised none.
    DeleteFile("KELVANE.ERR");
    PlayerRecord bob = Bob();
    bob.Cash = c.cash;
    bob.ItemValue[1] = c.value;
    bob.StoreSales[9] = c.sales;
    const PlayerRecord after = Sell(bob, "S9\r1\rA");
    EXPECT_NE(ReadWholeFile("KELVANE.ERR").value_or("").find("ERROR #  6 "), std::string::npos);
    EXPECT_EQ(after.Cash, c.cashAfter);
    EXPECT_EQ(after.StoreSales[9], c.salesAfter);
    EXPECT_EQ(Trim(after.Node), "999");
  }
}

// The greeting depends on which count is larger, not on how large they are: more sales is
// friendly, more bad bargains is hostile, and a tie such as 3 and 3 gets the same neutral words as
// a first visit.
TEST_F(StoresTest, GreetingFollowsSalesAgainstBadBargains) {
  const struct {
    int32_t sales, bad;
    const char* greeting;
  } cases[] = {{2, 1, "Welcome back my friend!"}, {0, 1, "Not you again!"}, {3, 3, "Greetings!"}};
  for (const auto& c : cases) {
    PlayerRecord bob = Bob();
    bob.StoreSales[6] = c.sales;
    bob.BadBargains[6] = c.bad;
    Sell(bob, "S6\rQ\rQ\r");
    EXPECT_TRUE(SawText(c.greeting)) << c.greeting;
  }
}

TEST_F(StoresTest, ThreeRaisesThenTheFinalOfferKeepsItsFraction) {
  // Effective bargain 15: r up to 15 is granted.
  QueueDraws({Bargain(15), 0.5f, Bargain(0), 0.0f, Bargain(10), 0.25f});
  // Each B that is granted takes two draws, one for the dice and one for the raise: 100 x 1.5 =
  // 150, then + 1 = 151, then x 1.25 = 188.75. The third raise is announced as final.
  PlayerRecord after = Sell(Bob(), "S9\r2\rBBBAQ\rQ\r");
  EXPECT_TRUE(SawText("I'll buy it for $100."));
  EXPECT_TRUE(SawText("Hmmm, let me think."));
  EXPECT_TRUE(SawText("I'll offer you $150."));
  EXPECT_TRUE(SawText("I'll offer you $151."));  // a draw that adds nothing still adds 1
  EXPECT_TRUE(SawText("My FINAL offer is $189."));
  // The screen rounds the final offer to $189, but the sale pays the exact 188.75.
  EXPECT_EQ(after.Cash, Raw(20000000 + 1887500));
  EXPECT_EQ(after.StoreSales[9], 1);
}

// A refused round takes only the dice draw. With bargain 15 a roll of 16 is refused. With 29 no
// roll from 0 to 29 can fail, so the fourth B expels by the round limit alone. With the cursed
// book even a roll of 0 fails, though a bargain of 3 would otherwise grant it.
TEST_F(StoresTest, ExpulsionsCountAsBadBargainsAndKeepTheItem) {
  const struct {
    const char* label;
    int32_t bargain;
    const char* book;
    std::initializer_list<float> draws;
    const char* keys;  // after choosing store 9 and item 2
  } cases[] = {
      {"dice", 15, "EMPTY", {Bargain(16)}, "B"},
      {"fourth round", 29, "EMPTY",
       {Bargain(29), 0.5f, Bargain(29), 0.5f, Bargain(0), 0.5f, Bargain(0)}, "BBBB"},
      {"cursed bargain", 3, "CURSED BOOK OF BARGAIN", {Bargain(0)}, "B"},
  };
  for (const auto& c : cases) {
    PlayerRecord bob = Bob();
    bob.Bargain = c.bargain;
    bob.ItemName[3] = c.book;
    QueueDraws(c.draws);
    // An expulsion puts the caller back at the store prompt, so a single Q leaves the stores.
    PlayerRecord after = Sell(bob, std::string("S9\r2\r") + c.keys + "Q\r");
    EXPECT_TRUE(SawText("Get out of my store!")) << c.label;
    EXPECT_EQ(after.BadBargains[9], 1) << c.label;
    EXPECT_EQ(TrimRight(after.ItemName[2]), "TUBA") << c.label;
    EXPECT_EQ(after.Cash, Money(2000)) << c.label;
  }
}

TEST_F(StoresTest, AfterAnExpulsionTheNextOfferHasThreeRoundsAgain) {
  QueueDraws({Bargain(16),                                                // out
              Bargain(1), 0.5f, Bargain(1), 0.5f, Bargain(1), 0.5f});     // three raises
  // The first B is thrown out, and 9 and 2 choose the same store and item again. Had the round
  // count carried over, the last of the three following Bs would be the fourth round and expel
  // once more.
  PlayerRecord after = Sell(Bob(), "S9\r2\rB9\r2\rBBBAQ\rQ\r");
  EXPECT_EQ(after.BadBargains[9], 1);
  EXPECT_EQ(after.Cash, Raw(20000000 + 3375000));  // 100 x 1.5 x 1.5 x 1.5
}

TEST_F(StoresTest, NoSaleAsksFirstAndCountsOnlyWhenConfirmed) {
  // The first N brings up the question, x is ignored, and the second N goes back to the offer. The
  // third N asks again and Y confirms, so one bad bargain is counted for two attempts to leave.
  PlayerRecord after = Sell(Bob(), "S3\r1\rNxNNYQ\r");
  EXPECT_TRUE(SawText("This will count as a BAD BARGAIN!"));
  EXPECT_TRUE(SawText("Still want to QUIT? [Y or N]"));
  EXPECT_EQ(after.BadBargains[3], 1);
  EXPECT_EQ(after.StoreSales[3], 0);
  EXPECT_EQ(TrimRight(after.ItemName[1]), "PIANO");
}

TEST_F(StoresTest, TheLastBadBargainClosesTheStore) {
  PlayerRecord bob = Bob();
  bob.BadBargains[4] = 4;  // LockOutAfter is 5
  bob.BadBargains[7] = 4;
  // A count already past the limit closes a store as well as one that has just reached it.
  bob.BadBargains[12] = 6;
  // Store 4 closes; choosing it again only redraws the table and asks for a store again.
  PlayerRecord after = Stores(bob, "4\r1\rNY4\rQ\r");
  // In the table store s stands on row s + 1: store 4 on row 5, store 7 on row 8 and store 12 on
  // row 13. Attribute bit 0x80 is the blink, expected on store 7 with its 4 of 5 and not on store
  // 2.
  EXPECT_EQ(after.BadBargains[4], 5);
  EXPECT_EQ(after.Cash, Money(2000));
  EXPECT_EQ(Cells(5, 6, 25), "CLOSED!" + std::string(18, ' '));
  EXPECT_EQ(Cells(13, 6, 7), "CLOSED!");
  EXPECT_EQ(Cells(8, 26, 1), "4");
  EXPECT_NE(At(8, 26).attr & 0x80, 0) << "the count one short of the lock-out blinks";
  EXPECT_EQ(At(3, 26).attr & 0x80, 0);
  EXPECT_EQ(Cells(3, 72, 1), "5");
  // The first visit to store 4 already prints this greeting, since it has 4 bad bargains and no
  // sales. Equal first and last positions show that the second choice did not print it again.
  std::string sent = Plain(port.sent);
  EXPECT_EQ(sent.find("Not you again!"), sent.rfind("Not you again!"))
      << "the closed store greets nobody";
}

TEST_F(StoresTest, TheStoreMarkIsRemovedInTheTablesBackground) {
  // After a sale (the tidy-up) and after quitting at the item prompt: column 30 of the table's
  // rows is the screen's black again, not a red stripe.
  for (const char* keys : {"3\r1\rAQ\rQ\r", "3\rQ\rQ\r"}) {
    SCOPED_TRACE(keys);
    NewCall();
    Stores(Bob(), keys);
    // Proves that the mark was drawn at all; without it the blank cells below would show nothing
    // about its removal.
    EXPECT_TRUE(SawText("<"));
    for (int row = 2; row <= 21; ++row) {
      EXPECT_EQ(Cells(row, 30, 1), " ") << "row " << row;
      // Bits 0x70 hold the background colour, so a blank left on red would pass the text check
      // above but fail here.
      EXPECT_EQ(At(row, 30).attr & 0x70, 0) << "row " << row;
    }
  }
}

// The items are given a value of 50, so the refusal comes from the name and not from a missing
// price. The caller stays at the item prompt afterwards and needs both Q entries to leave.
TEST_F(StoresTest, RefusedItemsAreNotOffered) {
  const struct {
    const char* name;
    const char* message;
  } cases[] = {{"EMPTY", "That Item Is Not Available!"},
               {"CURSED BOOK OF PILFER", "We're not interested in that item!"},
               {"CURSED DOLL", "We're not interested in that item!"}};
  for (const auto& c : cases) {
    PlayerRecord bob = Bob();
    bob.ItemName[5] = c.name;
    bob.ItemValue[5] = Money(50);
    PlayerRecord after = Sell(bob, "S3\r5\rQ\rQ\r");
    EXPECT_TRUE(SawText(c.message)) << c.name;
    EXPECT_FALSE(SawText("I'll buy it for")) << c.name;
    EXPECT_EQ(TrimRight(after.ItemName[5]), c.name);
  }
}

// Page 2 lists slots 11 to 20. Selling slot 25 must leave its lines alone, while selling slot 15
// blanks the name and price but keeps the number, and the line of slot 16 stays in place.
TEST_F(StoresTest, ASaleClearsItsLineOnlyWhenTheListingShowsIt) {
  PlayerRecord bob = Bob();
  bob.ItemName[15] = "CLOCK";
  bob.ItemValue[15] = Money(30);
  bob.ItemName[25] = "VASE";
  bob.ItemValue[25] = Money(20);
  const std::string clockLine = "15.  CLOCK" + std::string(25, ' ') + " $30";
  // Listing, next ten, return: page 2 stays on the screen while the caller sells.
  const struct {
    const char* slot;
    std::string row15;
  } cases[] = {{"25", clockLine}, {"15", "15." + std::string(clockLine.size() - 3, ' ')}};
  for (const auto& c : cases) {
    NewCall();
    PlayerRecord after = Stores(bob, std::string("3\rV\rNR") + c.slot + "\rAQ\rQ\r");
    EXPECT_TRUE(SlotEmpty(after, std::stoi(c.slot))) << c.slot;
    EXPECT_EQ(Cells(15, 34, static_cast<int>(clockLine.size())), c.row15) << c.slot;
    EXPECT_EQ(Cells(16, 34, 3), "16.") << c.slot;
  }
  EXPECT_TRUE(SawText("1.   PIANO" + std::string(25, ' ') + " $600"));
  EXPECT_TRUE(SawText("[N]ext Ten or [R]eturn to Sell"));
}

TEST_F(StoresTest, LostCallerKeepsTheVisitsBadBargains) {
  PlayerRecord bob = Bob();
  // A marker other than 999 beforehand, so that finding 999 afterwards shows the ending session
  // wrote it.
  bob.Node = "2";
  NewCall();
  PutPlayer(1, bob);
  // The keys stop right after the confirmed bad bargain, so the caller goes silent inside the
  // stores and the count has to survive without a regular exit.
  Caller("\rSS3\r1\rNY");
  RunSession();
  PlayerRecord after = ReadBack(1);
  EXPECT_EQ(after.BadBargains[3], 1);
  EXPECT_EQ(Trim(after.Node), "999");
}

// The menu's S key and the paid removal of a cursed book.
TEST_F(StoresTest, SellKeyRefusesWithoutItems) {
  // Player is used directly because Bob's record comes with items. The refusal comes before the
  // choice between store and cursed book is offered.
  PlayerRecord bob = Player("BOB SMITH", "BOBBY", kToday);
  Sell(bob, "");
  EXPECT_TRUE(SawText("You have no items to sell!!"));
  EXPECT_FALSE(SawText("Sell to [S]tore"));
}

// The price is checked at its edge: 749 is refused and exactly 750 is accepted, leaving 0. Each x
// is a key the prompts ignore. When a book is removed, slot 4 is emptied with its value, while the
// second book in slot 9 and the piano stay.
TEST_F(StoresTest, CursedBookRemovalCostsSevenHundredFifty) {
  const struct {
    const char* label;
    int64_t cash;
    bool cursed;
    const char* keys;
    const char* message;  // nullptr: the removal screen is shown
    int64_t cashAfter;
    bool removed;
  } cases[] = {
      {"no cursed book", 5000, false, "C", "You have no cursed items to sell!!", 5000, false},
      {"too poor", 749, true, "C", "You don't have enough money to sell the cursed item!!", 749,
       false},
      {"declined", 5000, true, "xCxN", nullptr, 5000, false},
      {"paid", 750, true, "CxY", nullptr, 0, true},
  };
  for (const auto& c : cases) {
    PlayerRecord bob = Bob();
    bob.Cash = Money(c.cash);
    if (c.cursed) {
      bob.ItemName[4] = "CURSED BOOK OF KISMET";
      bob.ItemValue[4] = Money(1);
      bob.ItemName[9] = "CURSED BOOK OF PILFER";
    }
    PlayerRecord after = Sell(bob, c.keys);
    if (c.message != nullptr) {
      EXPECT_TRUE(SawText(c.message)) << c.label;
    }
    EXPECT_EQ(Saw("SCREEN vorn.018"), c.message == nullptr) << c.label;
    EXPECT_EQ(after.Cash, Money(c.cashAfter)) << c.label;
    if (c.cursed) {
      EXPECT_EQ(SlotEmpty(after, 4), c.removed) << c.label;
      EXPECT_EQ(after.ItemValue[4], Money(c.removed ? 0 : 1)) << c.label;
      EXPECT_EQ(TrimRight(after.ItemName[9]), "CURSED BOOK OF PILFER") << c.label;
    }
    EXPECT_EQ(TrimRight(after.ItemName[1]), "PIANO") << c.label;
  }
}

TEST_F(StoresTest, OnlyOneCursedBookGoesPerPayment) {
  PlayerRecord bob = Bob();
  bob.Cash = Money(750);
  bob.ItemName[4] = "CURSED BOOK OF KISMET";
  bob.ItemName[9] = "CURSED BOOK OF PILFER";
  // C and Y pay for the book in slot 4, the lower of the two. S and C then try again from the menu
  // with no cash left, so the refusal is about money and slot 9 keeps its book.
  PlayerRecord after = Sell(bob, "CYSC");
  EXPECT_TRUE(SawText("You don't have enough money to sell the cursed item!!"));
  EXPECT_TRUE(SlotEmpty(after, 4));
  EXPECT_EQ(TrimRight(after.ItemName[9]), "CURSED BOOK OF PILFER");
  EXPECT_EQ(after.Cash, Money(0));
}

}  // namespace

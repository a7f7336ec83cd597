// The scrounging screen: finds and their values, the refusals, useless finds, books, the hazards
// with the equipment that prevents them, the doctor's bill, and the two ways of leaving.
#include "game/grabage.h"

#include <gtest/gtest.h>

#include <string>

#include "data/item_db.h"
#include "data/player_file.h"
#include "data/state_files.h"
#include "data/values.h"
#include "game/draws.h"
#include "game/game_fixture.h"
#include "game/session_state.h"
#include "platform/files.h"

namespace {

// The draw that makes INT(RND x scale + offset) give `value`.
float Gives(int value, float scale, float offset = 1) {
  // The added half puts the draw in the middle of its interval, so SINGLE rounding cannot tip it
  // into a neighbour. For 57 of 100 the draw is 56.5 / 100 = 0.565, and INT(0.565 x 100 + 1) =
  // INT(57.5) = 57.
  return (static_cast<float>(value) - offset + 0.5f) / scale;
}
// Helpers for the draws of a search. The game takes them in a fixed order, so a queue must list
// exactly those a path uses; one too many or too few shifts the rest.
float D30(int r) { return Gives(r, 30); }
float D100(int x) { return Gives(x, 100); }
// The scale must match the number of items that the fixture's SetUp appends.
float Item(int n) { return Gives(n, 3); }  // the fixture's database holds three items
// Conditions run from 20 to 99: 57 needs (57 - 20 + 0.5) / 80 = 0.46875, which gives INT(37.5 +
// 20) = 57.
float Condition(int c) { return Gives(c, 80, 20); }

Currency Money(int64_t whole) { return Currency::Whole(whole); }

// Every draw INT(RND x n + k) stays in k .. k + n - 1 at RND's largest value, where the SINGLE
// sum can round up to k + n; draws inside the range keep their values.
TEST(DrawRangeTest, TheLargestDrawStaysInsideItsRange) {
  const float largest = 16777215.0f / 16777216.0f;  // RND's largest value
  const struct {
    const char* draw;
    float rnd, scale, offset;
    int result;
  } cases[] = {
      {"good find c", largest, 8, 1, 8},  // the float sum is 9
      {"cursed book c", largest, 7, 1, 7},
      {"accident m", largest, 4, 1, 4},   // the float sum is 5
      {"accident g", largest, 10, 1, 10},
      {"search r", largest, 30, 1, 30},
      {"percent", largest, 100, 1, 100},
      {"condition", largest, 80, 20, 99},
      {"bargain r", largest, 30, 0, 29},
      {"charisma 16 with a book of 5", largest, 16, 5, 20},  // the float sum is 21
      {"a fractional bonus", largest, 16, 0.5f, 16},
      {"a million items", largest, 1000000, 1, 1000000},
      {"no scale", largest, 0, 5, 5},
      {"a cursed stat", largest, -3, 0, -3},
      {"good find c inside", 0.5f, 8, 1, 5},
      {"charisma inside", 0.99f, 16, 5, 20},
      {"smallest", 0, 8, 1, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IntDraw(c.rnd, c.scale, c.offset), c.result) << c.draw;
    QueueDraws({c.rnd});
    EXPECT_EQ(DrawInt(c.scale, c.offset), c.result) << c.draw;
  }
  ClearDraws();
}

TEST(FoundItemValueTest, ConditionScalesThePriceInCurrencyAndBooksAreWorthAHundredfold) {
  const struct {
    const char* name;
    Currency price;
    int32_t condition;
    int64_t value;
  } cases[] = {
      {"BRASS BED", Money(300), 57, 171},
      // 0.57 as a float is a hair below, but the product is taken to four places first.
      {"CAST IRON SINK", Money(100), 57, 57},
      {"OLD TOASTER", Currency::FromRaw(125000), 50, 6},   // 6.25 rounded down
      {"BENT NAIL", Money(1), 20, 1},                      // 0.2 raised to 1
      {"BRINDLOX DOGS BONE", Money(1), 99, 1},
      {"CURSED BOOK OF KISMET", Money(-10), 80, 1},
      {"BOOK OF KISMET", Money(10), 20, 1000},
      {"BOOK OF KISMET", Money(10), 99, 1000},
      {"TATTERED BOOK OF MAPS", Money(3), 40, 300},        // a database item counts as a book too
      // At the largest prices a float factor (0.76 a hair below) would lose a dollar.
      {"GRAND PIANO", Money(6500), 76, 4940},
      {"GRAND PIANO", Money(6500), 57, 3705},
      {"GRAND PIANO", Money(6500), 99, 6435},
      {"SPACE SHUTTLE", Money(900000000000), 29, 261000000000},
      {"SPACE SHUTTLE", Currency::FromRaw(9000000000000000000), 99, 891000000000000},
      // The product is rounded to four places before INT: 2.999925 is 2.9999, 1.99995 is 2.
      {"OLD CLOCK", Currency::FromRaw(39999), 75, 2},
      {"OLD CLOCK", Currency::FromRaw(39999), 50, 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FoundItemValue(c.price, c.condition, c.name), Money(c.value)) << c.name;
  }
}

// The first draw picks the kind: 1 and 2 a cursed book, 99 and 100 a good one, and the values
// between leave name and price untouched. The second draw picks the title. The two lists are not
// in the same order: 6 is WEAPONRY among the cursed books but KNOWLEDGE among the good ones, and 7
// the reverse. Only the good list has an 8, the bone.
TEST(SpecialFindTest, TheBookDrawPicksByItsSecondDraw) {
  const struct {
    int b, c;
    bool special;
    const char* name;
    int64_t price;
  } cases[] = {
      {1, 1, true, "CURSED BOOK OF SCROUNGE", -10}, {2, 6, true, "CURSED BOOK OF WEAPONRY", -10},
      {2, 7, true, "CURSED BOOK OF KNOWLEDGE", -10}, {99, 1, true, "BOOK OF SCROUNGE", 10},
      {100, 6, true, "BOOK OF KNOWLEDGE", 10},       {99, 7, true, "BOOK OF WEAPONRY", 10},
      {100, 8, true, "BRINDLOX DOGS BONE", 1},       {3, 1, false, "KEPT", 5},
      {98, 8, false, "KEPT", 5},
  };
  for (const auto& c : cases) {
    std::string name = "KEPT";
    Currency price = Money(5);
    EXPECT_EQ(SpecialFind(c.b, c.c, name, price), c.special) << c.b << "/" << c.c;
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(price, Money(c.price)) << c.name;
  }
}

// The bill is INT(draw x base + base), where base is half a percent of the worth. For 200000 the
// base is 1000, so a draw of 0.9999 gives INT(1999.9) = 1999. A worth of 150 has a base of 0.75,
// which rounds down to no bill.
TEST(DoctorsBillTest, FromHalfAPercentOfTheWorthToTwiceThat) {
  const struct {
    int64_t worth;
    float draw;
    int64_t bill;
  } cases[] = {
      {200000, 0.0f, 1000}, {200000, 0.5f, 1500}, {200000, 0.9999f, 1999},
      {1000, 0.0f, 5},      {150, 0.0f, 0},       {0, 0.9f, 0},
      {-50000, 0.5f, 0},    // a debt is no reason to hand out money
      // Half a percent is exact in CURRENCY: a float 0.01 would make these 4999 and 7499.
      {1000000, 0.0f, 5000}, {1000000, 0.5f, 7500},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DoctorsBill(Money(c.worth), c.draw), Money(c.bill)) << c.worth << " " << c.draw;
  }
}

TEST(PayDoctorsBillTest, CashFirstThenSharesForNothing) {
  const struct {
    double cash;
    const char* shares;
    int64_t price;
    int64_t bill;
    int64_t cashAfter;
    double sharesAfter;
    bool sold;
  } cases[] = {
      {5000, "0", 21, 1000, 4000, 0, false},
      {1000, "0", 21, 1000, 0, 0, false},
      {300, " 100", 21, 1000, 0, 67, true},   // shortfall 700 takes INT(700 / 21) = 33
      {300, " 10", 21, 1000, 0, 0, true},     // at most the shares held
      {990, " 5", 21, 1000, 0, 5, true},      // a shortfall of 10 sells none, the cash still goes
      {300, " 50", 0, 1000, 0, 50, true},     // no price: nothing sold
      {300, "0", 21, 1000, 300, 0, false},    // cannot pay, no shares: not charged
      {150.75, "0", 21, 0, 150, 0, false},    // a bill of 0 still takes the cash down to INT
      {-400, " 30", 21, 0, 0, 11, true},      // and a debt is a shortfall: INT(400 / 21) sold
      // A worth of 0 or less owes no bill: the record stays, shares and debt alike.
      {-500, " 10", 21, 0, -500, 10, false},  // worth -290
      {-210, " 10", 21, 0, -210, 10, false},  // worth 0
  };
  for (const auto& c : cases) {
    PlayerRecord p = NewPlayer("A", "A", "1", 5);
    p.Cash = Currency::FromDouble(c.cash);
    p.Tally[3] = c.shares;
    EXPECT_EQ(PayDoctorsBill(p, Money(c.bill), Money(c.price)), c.sold) << c.cash << c.shares;
    EXPECT_EQ(p.Cash, Money(c.cashAfter)) << c.cash << c.shares;
    EXPECT_EQ(TallyValue(p, 3), c.sharesAfter) << c.cash << c.shares;
  }
}

// Runs the scrounging screen directly on record 1, without start-up and menu. The database and the
// running total are known, so queued draws lead to exact finds and sums.
class GrabageTest : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    WriteScreens({"vorn.009", "vorna.009", "vorn.016", "vorna.016", "vorn.019", "vorna.019"});
    // The order sets the item numbers that Item() draws: 1 the bicycle, 2 the toaster, 3 the bed.
    AppendItem({"RUSTY BICYCLE", Money(40)});
    AppendItem({"OLD TOASTER", Currency::FromRaw(125000)});
    AppendItem({"BRASS BED", Money(300)});
    // Starting at 100, not 0, shows whether a visit adds to the total or overwrites it.
    WriteFile("vorntot.dat", "100\r\n");
  }

  PlayerRecord Bob() {
    PlayerRecord bob = Player("BOB SMITH", "BOBBY", kToday);
    // Slot 1 is taken, so the first find of a test lands in slot 2.
    bob.ItemName[1] = "GARDEN GNOME";
    bob.ItemValue[1] = Money(9);
    return bob;
  }

  // The screen run on record 1 as the menu calls it; true when it ended the session.
  bool Scrounge(const PlayerRecord& bob, std::string_view keys) {
    // The record must be in the file before the screen starts, since GRABAGE is given only its
    // number.
    PutPlayer(1, bob);
    GameSession& g = Game();
    g.RecordNumber = 1;
    g.Players.Open();
    g.HookSaves = SaveFrom::kFile;
    Caller(keys);
    // Leaving with M returns false; a silent caller or an error ends the session, which is caught
    // here and returned as true.
    bool ended = EndsSession([] { GRABAGE(1); });
    // The file is closed in both cases, so that ReadBack can open it again and see what was saved.
    g.Players.Close();
    return ended;
  }

  Currency ScroungeTotal() { return ReadScroungeTotal(); }
};

// A book changes its skill by 5 on the panel while the record keeps the plain value: Scrounge 21
// shows as 26, and the cursed book takes Kismet from 3 to -2, which is shown below zero. The item
// count of 3 is the gnome and the two books.
TEST_F(GrabageTest, PanelShowsTheStandingWithBookBonusesAtColumn48) {
  PlayerRecord bob = Bob();
  bob.Cash = Money(12345);
  bob.Scrounge = 21;
  bob.Charisma = 12;
  bob.Kismet = 3;
  bob.Pilfer = 11;
  bob.Bargain = 18;
  bob.Helpers = 4;
  bob.ItemName[2] = "BOOK OF SCROUNGE";
  bob.ItemName[3] = "CURSED BOOK OF KISMET";
  bob.ScroungesToday = Money(7);
  EXPECT_FALSE(Scrounge(bob, "M"));
  const struct {
    int row;
    const char* text;
  } rows[] = {{5, "$12,345"}, {7, "26"}, {8, "12"}, {9, "-2"}, {10, "11"}, {11, "18"},
              {13, "BOBBY"},  {14, "4"}, {15, "3"}, {16, "7"}};
  for (const auto& r : rows) {
    // RowText counts from 0, so position 47 is column 48.
    std::string cells = console.Model().RowText(r.row).substr(47);
    EXPECT_EQ(TrimRight(cells), r.text) << "row " << r.row;
  }
  EXPECT_TRUE(Saw("SCREEN vorn.009"));
}

TEST_F(GrabageTest, FindsGoIntoTheFirstFreeSlotsAndTheVisitTotalIsAddedOnLeaving) {
  PlayerRecord bob = Bob();
  bob.ItemName[3] = "LAMP SHADE";
  // Draws of one search: against the skill, the item, the special find, the condition and the
  // hazard. 98 and 94 are the highest values that bring no special find and no hazard. The leading
  // x among the keys is ignored and uses no draw.
  QueueDraws({D30(1), Item(3), D100(50), Condition(57), D100(94),    // BRASS BED at 57%
              D30(15), Item(1), D100(98), Condition(20), D100(1)});  // RUSTY BICYCLE at 20%
  EXPECT_FALSE(Scrounge(bob, "xL\rL\rM"));
  EXPECT_TRUE(SawText("You find a BRASS BED!"));
  EXPECT_TRUE(SawText("It's condition is 57% of normal."));
  EXPECT_TRUE(SawText("Estimated value is $171!"));
  EXPECT_TRUE(SawText("You find a RUSTY BICYCLE!"));
  EXPECT_TRUE(SawText("Estimated value is $8!"));

  PlayerRecord after = ReadBack(1);
  EXPECT_EQ(TrimRight(after.ItemName[2]), "BRASS BED");
  EXPECT_EQ(after.ItemCondition[2], 57);
  EXPECT_EQ(after.ItemValue[2], Money(171));
  EXPECT_EQ(TrimRight(after.ItemName[3]), "LAMP SHADE");
  EXPECT_EQ(TrimRight(after.ItemName[4]), "RUSTY BICYCLE");
  EXPECT_EQ(after.ItemValue[4], Money(8));
  // Bob starts with 10 scrounges and each search spends one.
  EXPECT_EQ(after.ScroungesToday, Money(8));
  // The total grows by the value of the finds, 300 x 57% = 171 and 40 x 20% = 8, not by their
  // number.
  EXPECT_EQ(ScroungeTotal(), Money(100 + 171 + 8));
  EXPECT_EQ(TrimRight(console.Model().RowText(16).substr(47)), "8");
  EXPECT_EQ(TrimRight(console.Model().RowText(15).substr(47)), "4");
}

TEST_F(GrabageTest, BookDrawsReplaceTheDatabaseItem) {
  // The item is drawn even if a book then replaces it, so it has to stay in the queue. The title
  // draw runs to 8 for good books and to 7 for cursed ones, and the scale must follow.
  QueueDraws({D30(1), Item(2), D100(100), Gives(3, 8), Condition(33), D100(1),   // good book
              D30(1), Item(2), D100(2), Gives(5, 7), Condition(90), D100(1)});   // cursed book
  Scrounge(Bob(), "L\rL\rM");
  PlayerRecord after = ReadBack(1);
  EXPECT_EQ(TrimRight(after.ItemName[2]), "BOOK OF BARGAIN");
  EXPECT_EQ(after.ItemValue[2], Money(1000));
  EXPECT_EQ(TrimRight(after.ItemName[3]), "CURSED BOOK OF KISMET");
  EXPECT_EQ(after.ItemValue[3], Money(1));
  // The good book adds 10 x 100 = 1000 and the cursed one the minimum of 1.
  EXPECT_EQ(ScroungeTotal(), Money(100 + 1001));
}

// The good find's largest draw is the eighth: the bone, not "nothing special".
TEST_F(GrabageTest, TheLargestGoodFindDrawIsTheBone) {
  const float largest = 16777215.0f / 16777216.0f;
  QueueDraws({D30(1), Item(2), D100(100), largest, Condition(33), D100(1)});
  Scrounge(Bob(), "L\rM");
  EXPECT_EQ(TrimRight(ReadBack(1).ItemName[2]), "BRINDLOX DOGS BONE");
}

TEST_F(GrabageTest, RefusalsConsumeNothing) {
  PlayerRecord full = Bob();
  // 30 slots are the limit; with all of them taken the search is refused before it starts.
  for (int i = 1; i <= 30; ++i) full.ItemName[i] = "TIN CAN";
  PlayerRecord idle = Bob();
  idle.ScroungesToday = Money(0);
  const struct {
    PlayerRecord bob;
    const char* message;
  } cases[] = {{full, "You must sell some items first!"},
               {idle, "You have no scrounges left today!"}};
  for (const auto& c : cases) {
    NewCall();
    QueueDraws({D30(1), Item(3), D100(50), Condition(57), D100(1)});
    Scrounge(c.bob, "LM");
    EXPECT_TRUE(SawText(c.message)) << c.message;
    PlayerRecord after = ReadBack(1);
    // Comparing the encoded records covers every stored field at once, so a refusal that spent a
    // scrounge or touched a slot would show.
    EXPECT_EQ(EncodePlayer(after), EncodePlayer(c.bob)) << c.message;
    EXPECT_EQ(ScroungeTotal(), Money(100));
  }
}

// A find can be useless only if the first draw is above the effective skill, and then only if a
// second draw is 20 or less. With skill 15 a 15 passes at once, while a 16 needs the second draw.
// An effective 30 cannot be exceeded, as the first draw ends at 30.
TEST_F(GrabageTest, UselessFindsDependOnTheEffectiveScrounge) {
  const struct {
    int32_t scrounge;
    const char* book;  // in slot 2
    int r;
    int u;  // 0: no second draw is made
    bool useless;
  } cases[] = {
      {15, "EMPTY", 16, 20, true},
      {15, "EMPTY", 16, 21, false},
      {15, "EMPTY", 15, 0, false},
      {25, "BOOK OF SCROUNGE", 30, 0, false},        // effective 30: never useless
      {3, "CURSED BOOK OF SCROUNGE", 1, 20, true},   // effective -2: still only one in five
      {3, "CURSED BOOK OF SCROUNGE", 1, 21, false},
  };
  for (const auto& c : cases) {
    NewCall();
    // Real finds add 20 to the total, so it is put back to 100 for each row.
    WriteFile("vorntot.dat", "100\r\n");
    PlayerRecord bob = Bob();
    bob.Scrounge = c.scrounge;
    bob.ItemName[2] = c.book;
    // If the first draw is not above the skill, no second one is made; a queued one would be taken
    // for the item draw and shift the rest.
    if (c.u == 0) {
      QueueDraws({D30(c.r), Item(1), D100(50), Condition(50), D100(1)});
    } else {
      QueueDraws({D30(c.r), D100(c.u), Item(1), D100(50), Condition(50), D100(1)});
    }
    Scrounge(bob, "L\rM");
    PlayerRecord after = ReadBack(1);
    const std::string label = std::to_string(c.scrounge) + " r=" + std::to_string(c.r);
    EXPECT_EQ(SawText("You find a USELESS item!"), c.useless) << label;
    EXPECT_EQ(ItemCount(after), ItemCount(bob) + (c.useless ? 0 : 1)) << label;
    // A useless find costs a scrounge like a real one, but adds no item and no value to the total.
    EXPECT_EQ(after.ScroungesToday, Money(9)) << label;
    EXPECT_EQ(ScroungeTotal(), Money(c.useless ? 100 : 120)) << label;
  }
}

TEST_F(GrabageTest, AnEmptyItemDatabaseYieldsUselessFinds) {
  WriteFile("vorn.dat", "");
  // The first draw alone would allow a real find. With no item to pick, the item, special-find and
  // condition draws are skipped and the next one is the hazard draw.
  QueueDraws({D30(1), D100(1)});
  Scrounge(Bob(), "L\rM");
  EXPECT_TRUE(SawText("You find a USELESS item!"));
  EXPECT_EQ(ReadBack(1).ScroungesToday, Money(9));
}

// A hazard draw of 95 calls for a second draw. From 95 up all helpers leave and take three
// scrounges each: 10 - 1 - 2 x 3 = 3. At 5 or below one helper leaves with three, so 10 - 1 - 3 =
// 6. Neither number falls below 0: five helpers would take 15 of the 9 left.
TEST_F(GrabageTest, HelpersLeaveAndTakeTheirScrounges) {
  const struct {
    int k;
    int32_t helpers;
    int64_t scrounges;  // before the search, which spends one
    int32_t helpersAfter;
    int64_t scroungesAfter;
    const char* screen;
  } cases[] = {
      {95, 2, 10, 0, 3, "SCREEN vorn.016"},
      {100, 5, 10, 0, 0, "SCREEN vorn.016"},
      {5, 3, 10, 2, 6, "SCREEN vorn.019"},
      {1, 0, 10, 0, 6, "SCREEN vorn.019"},  // no helper to lose, still three scrounges
      {3, 1, 3, 0, 0, "SCREEN vorn.019"},
  };
  for (const auto& c : cases) {
    NewCall();
    PlayerRecord bob = Bob();
    bob.Scrounge = 0;  // r = 30 with u = 1: a useless find, the shortest search
    bob.Helpers = c.helpers;
    bob.ScroungesToday = Money(c.scrounges);
    QueueDraws({D30(30), D100(1), D100(95), D100(c.k)});
    // The second Enter answers the pause of the hazard's screen; without it M would be used up
    // there.
    Scrounge(bob, "L\r\rM");
    PlayerRecord after = ReadBack(1);
    EXPECT_TRUE(Saw(c.screen)) << c.k;
    EXPECT_EQ(after.Helpers, c.helpersAfter) << c.k;
    EXPECT_EQ(after.ScroungesToday, Money(c.scroungesAfter)) << c.k;
  }
}

// The accident number picks the tally that protects: 1 to 4 go with tallies 7 to 10. A draw from 1
// to 10 is saved if it is not above the level, so level 5 holds at 5 and fails at 6, level 10
// holds for every draw and level 0 for none.
TEST_F(GrabageTest, EquipmentSavesAsOftenAsItsLevel) {
  const struct {
    int m;
    int tally;
    const char* level;
    int g;
    const char* hazard;
    const char* saved;  // nullptr: the doctor comes
  } cases[] = {
      {1, 7, "10", 10, "You sliced your hand on a piece of glass!", "Your gloves saved you!"},
      {1, 7, "0", 1, "You sliced your hand on a piece of glass!", nullptr},
      {2, 8, "5", 5, "You stepped on a nail!", "Your boots saved you!"},
      {2, 8, "5", 6, "You stepped on a nail!", nullptr},
      {3, 9, "1", 1, "You slip and hit your head on a tire rim!!", "Your helmet saved you!"},
      {4, 10, "9", 9, "A thug approaches with a shotgun!!",
       "The attacker's weapon is smaller! You scare him off!!"},
      {4, 10, "0", 1, "A thug approaches with a shotgun!!", nullptr},
  };
  for (const auto& c : cases) {
    NewCall();
    PlayerRecord bob = Bob();
    bob.Scrounge = 0;
    bob.Cash = Money(200000);
    bob.Tally[c.tally] = c.level;
    bob.ItemName[2] = "BOOK OF WEAPONRY";  // no help against the thug
    // After the hazard draw of 100, a 50 belongs to neither helper case and means an accident.
    // Then come the kind of accident, the equipment and the bill. The last is used only if the
    // doctor comes: a draw of 0 on a worth of about 200000 makes 1000.
    QueueDraws({D30(30), D100(1), D100(100), D100(50), Gives(c.m, 4), Gives(c.g, 10), 0.0f});
    Scrounge(bob, "L\r\rM");
    const std::string label = std::string(c.hazard) + " " + c.level + "/" + std::to_string(c.g);
    EXPECT_TRUE(SawText("WARNING!")) << label;
    EXPECT_TRUE(SawText(c.hazard)) << label;
    if (c.saved != nullptr) {
      EXPECT_TRUE(SawText(c.saved)) << label;
      EXPECT_EQ(ReadBack(1).Cash, Money(200000)) << label;
    } else {
      EXPECT_TRUE(SawText("A doctor's visit costs you $1,000!!")) << label;
      EXPECT_EQ(ReadBack(1).Cash, Money(199000)) << label;
    }
  }
}

// The generator's largest draw makes INT(RND x 4 + 1) come out as 5 in SINGLE arithmetic.
TEST_F(GrabageTest, TheLargestAccidentDrawIsTheThug) {
  PlayerRecord bob = Bob();
  bob.Scrounge = 0;
  // Level 1 with an equipment draw of 1 is just enough to be saved, so the thug's own rescue
  // message proves which branch ran.
  bob.Tally[10] = "1";
  // Four times this draw plus 1 lies exactly halfway between 5 and the SINGLE below it, and rounds
  // to 5. A branch that tested for 4 alone would miss it.
  const float largest = 16777215.0f / 16777216.0f;
  QueueDraws({D30(30), D100(1), D100(100), D100(50), largest, Gives(1, 10)});
  Scrounge(bob, "L\r\rM");
  EXPECT_TRUE(SawText("A thug approaches with a shotgun!!"));
  EXPECT_TRUE(SawText("The attacker's weapon is smaller! You scare him off!!"));
}

// The accident is the nail, and Bob has no boots to save him, so the doctor comes and the last
// draw of 0.5 sets the bill.
TEST_F(GrabageTest, DoctorsBillSellsSharesAndTheRankingSeesTheNewWorth) {
  PlayerRecord bob = Bob();
  bob.Scrounge = 0;
  bob.Cash = Money(300);
  bob.Tally[3] = " 9500";  // worth 300 + 9500 x 21 = 199800; base 999
  QueueDraws({D30(30), D100(1), D100(100), D100(50), Gives(2, 4), Gives(1, 10), 0.5f});
  Scrounge(bob, "L\r\rM");
  // Bill INT(0.5 x 999 + 999) = 1498: the shortfall of 1198 takes INT(1198 / 21) = 57 shares.
  EXPECT_TRUE(SawText("A doctor's visit costs you $1,498!!"));
  EXPECT_TRUE(SawText("You had to sell some STOCK to pay the bill!"));
  PlayerRecord after = ReadBack(1);
  EXPECT_EQ(after.Cash, Money(0));
  // 9500 - 57 = 9443 shares remain. At 21 each, with no cash left, they are worth the 198303 that
  // the ranking must show.
  EXPECT_EQ(TallyValue(after, 3), 9443);
  std::string ranking = ReadWholeFile("brindlox.bul").value_or("");
  // The ranking pads the alias to 20 characters inside the quotes.
  const std::string line = "\"BOBBY" + std::string(15, ' ') + "\",198303";
  EXPECT_NE(ranking.find(line), std::string::npos) << ranking;
}

// A find is saved to the record when it is made, while the visit's sum is added to the total only
// on leaving with M. After the find the caller falls silent, so the bed is kept and the total
// stays at 100.
TEST_F(GrabageTest, TimeOutKeepsTheFindsButNotTheVisitTotal) {
  QueueDraws({D30(1), Item(3), D100(50), Condition(50), D100(1)});
  EXPECT_TRUE(Scrounge(Bob(), "L\r"));
  PlayerRecord after = ReadBack(1);
  EXPECT_EQ(TrimRight(after.ItemName[2]), "BRASS BED");
  EXPECT_EQ(Trim(after.Node), "999");
  EXPECT_EQ(ScroungeTotal(), Money(100));
}

TEST_F(GrabageTest, AnUnreadableScroungeTotalGoesToTheErrorTrapWithThePlayerOffline) {
  // The search itself does not need the total, so the error appears only when M is pressed and the
  // find is already saved.
  WriteFile("vorntot.dat", "");  // no value to add the visit's total to
  QueueDraws({D30(1), Item(1), D100(50), Condition(50), D100(1)});
  PlayerRecord bob = Bob();
  // Node 2 marks the player as online, so the 999 found afterwards must come from the error's way
  // out and not from the fixture's default.
  bob.Node = "2";
  EXPECT_TRUE(Scrounge(bob, "L\rM"));
  PlayerRecord after = ReadBack(1);
  EXPECT_EQ(Trim(after.Node), "999");
  EXPECT_EQ(TrimRight(after.ItemName[2]), "RUSTY BICYCLE");
  std::string log = ReadWholeFile("KELVANE.ERR").value_or("");
  EXPECT_NE(log.find("800"), std::string::npos) << log;
}

// Through the main menu: G, a find, M, and the menu shows the new standing.
TEST_F(GrabageTest, MenuKeyGRunsTheScreenAndReadsTheRecordBack) {
  PutPlayer(1, Bob());
  QueueDraws({D30(1), Item(3), D100(50), Condition(50), D100(1)});
  // The first Enter leaves the title, G opens the screen and M returns to the menu, where the
  // silent caller finally times out.
  Caller("\rGL\rM");
  RunSession();
  PlayerRecord after = ReadBack(1);
  EXPECT_EQ(TrimRight(after.ItemName[2]), "BRASS BED");
  EXPECT_EQ(after.ItemValue[2], Money(150));
  EXPECT_EQ(Trim(after.Node), "999");
  EXPECT_EQ(ScroungeTotal(), Money(250));
  // The gnome and the new bed make 2, which shows that the menu read the record again and did not
  // keep its earlier copy.
  EXPECT_TRUE(Saw("2 of 30"));  // the menu's panel after the visit
}

}  // namespace

// The covert-actions screen: target choice, spying, blackballing, coercing, planting, stealing,
// embezzling and shooting, the notes to the victim, the sums behind them and the screen's exits.
#include <gtest/gtest.h>
#include <fcntl.h>

#include <regex>
#include <string>

#include "data/player_file.h"
#include "data/values.h"
#include "game/attack.h"
#include "game/attack_visit.h"
#include "game/game_fixture.h"
#include "game/session_state.h"
#include "messages/message_file.h"
#include "platform/files.h"
#include "platform/rnd.h"

namespace {

// Stands for the top of a draw, since RND stays below 1. With it the cases reach the upper end of
// a cut-down range: 10 times this value is cut to 9, not 10.
constexpr float kAlmostOne = 0.99999994f;  // the largest float below 1

// CoerceJoin takes the player's own helpers, the number coerced and the limit, here 10. A helper
// who joins brings 3 scrounges: with 8 of one's own and 5 coerced there is room for 2, so the
// result is 10 helpers and 6 scrounges. Filling up to exactly 10 (5 + 5) still counts as all
// joining. A player already over the limit with 12 keeps the 12.
TEST(AttackSumsTest, CoercedHelpersJoinAsFarAsThereIsRoom) {
  const struct {
    int32_t own;
    double n;
    CoerceResult::Kind kind;
    int32_t helpers;
    double scrounges;
  } cases[] = {
      {8, 5, CoerceResult::kSomeJoin, 10, 6},
      {10, 5, CoerceResult::kAllQuit, 10, 0},
      {12, 1, CoerceResult::kAllQuit, 12, 0},
      {3, 5, CoerceResult::kAllJoin, 8, 15},
      {5, 5, CoerceResult::kAllJoin, 10, 15},
  };
  for (const auto& c : cases) {
    CoerceResult r = CoerceJoin(c.own, c.n, 10);
    EXPECT_EQ(r.kind, c.kind) << c.own << " + " << c.n;
    EXPECT_EQ(r.helpers, c.helpers) << c.own << " + " << c.n;
    EXPECT_EQ(r.scrounges, c.scrounges) << c.own << " + " << c.n;
  }
}

TEST(AttackSumsTest, EmbezzlingTakesOneToUnderFourPercent) {
  const struct {
    double ts;
    float rnd;
    double amount, left;
  } cases[] = {{50, 0, 1, 49}, {50, kAlmostOne, 1, 49}, {1000, 0, 10, 990},
               {1000, 0.5f, 25, 975}, {1000, kAlmostOne, 39, 961}, {1, 0, 1, 0},
               // What a fractional holding loses is what the embezzler gains, fraction and all.
               {0.5, 0, 0.5, 0}, {0.5, kAlmostOne, 0.5, 0}, {50.5, 0, 1.5, 49},
               {1000.25, 0, 10.25, 990},
               {0, 0.5f, 0, 0}};  // emptied by another node meanwhile: nothing moves
  for (const auto& c : cases) {
    const Embezzlement e = EmbezzleShares(c.ts, c.rnd);
    EXPECT_EQ(e.amount, c.amount) << c.ts << " at " << c.rnd;
    EXPECT_EQ(e.left, c.left) << c.ts << " at " << c.rnd;
  }
}

// A roll is the draw times the stat, cut to a whole number, plus the bonus: 0.5 * 15 = 7.5 becomes
// 7, and the bonus 1 makes 8. The chance is 7 per weapon point plus the bonus, so 10 and 10 give
// 80. Neither sum is held at 0: weapon 1 with a bonus of -10 gives -3.
TEST(AttackSumsTest, RollsAndChancesAddTheBookBonus) {
  EXPECT_EQ(AttackRoll(kAlmostOne, 0, 5), 5);
  EXPECT_EQ(AttackRoll(0.5f, 0, -5), -5);
  EXPECT_EQ(AttackRoll(kAlmostOne, 10, 0), 9);
  EXPECT_EQ(AttackRoll(0.5f, 15, 1), 8);
  EXPECT_EQ(ChanceToHit(1, 0), 7);
  EXPECT_EQ(ChanceToHit(10, 10), 80);
  EXPECT_EQ(ChanceToHit(1, -10), -3);
  EXPECT_EQ(ChanceToHit(0, 10), 10);
}

TEST(AttackSumsTest, HospitalBillIsHalfToOnePercentOfTheWorth) {
  EXPECT_EQ(HospitalBill(Currency::Whole(40000), 0), Currency::Whole(200));
  EXPECT_EQ(HospitalBill(Currency::Whole(40000), kAlmostOne), Currency::Whole(399));
  EXPECT_EQ(HospitalBill(Currency::Whole(150), 0), Currency{});  // base 0.75
  EXPECT_EQ(HospitalBill(Currency::Whole(150), 0.5f), Currency::Whole(1));
  // 0.01 is exact in CURRENCY: a worth of 1,000,000 has the base 5000, not 4999.9999.
  EXPECT_EQ(HospitalBill(Currency::Whole(1000000), 0), Currency::Whole(5000));
  EXPECT_EQ(HospitalBill(Currency::Whole(1000000), 0.5f), Currency::Whole(7500));
  EXPECT_EQ(HospitalBill(Currency::Whole(-40000), 0.5f), Currency{});  // a debtor owes nothing
}

TEST(AttackSumsTest, BillsComeFromCashThenShares) {
  const struct {
    int64_t cash, bill, price;
    const char* shares;
    bool shortfall;
    int64_t cashAfter;
    double sold, sharesAfter;
  } cases[] = {
      {100, 300, 21, " 50", true, 0, 9, 41},     // INT(200 / 21) sold
      {100, 300, 21, " 0", true, 0, 0, 0},       // no shares: cash gone, nothing more
      {100, 300, 21, " 5", true, 0, 5, 0},       // no more than held
      {40000, 250, 21, " 0", false, 39750, 0, 0},
      {300, 300, 21, " 7", false, 0, 0, 7},
      {100, 300, 0, " 50", true, 0, 0, 50},      // no share price: none sold
      // A worth of 0 or less owes no bill: the record stays, shares and debt alike.
      {-500, 0, 21, " 10", false, -500, 0, 10},  // worth -290
      {-210, 0, 21, " 10", false, -210, 0, 10},  // worth 0
  };
  for (const auto& c : cases) {
    PlayerRecord r = NewPlayer("X", "X", "999", 5);
    r.Cash = Currency::Whole(c.cash);
    r.Tally[3] = c.shares;
    double sold = -1;
    EXPECT_EQ(PayBill(r, Currency::Whole(c.bill), Currency::Whole(c.price), sold), c.shortfall)
        << c.cash << "/" << c.bill << "/" << c.shares;
    EXPECT_EQ(r.Cash, Currency::Whole(c.cashAfter)) << c.cash << "/" << c.bill;
    EXPECT_EQ(sold, c.sold) << c.cash << "/" << c.bill << "/" << c.shares;
    EXPECT_EQ(TallyValue(r, 3), c.sharesAfter) << c.cash << "/" << c.bill << "/" << c.shares;
  }
}

// ALICE (record 1, playing here) against BOBBY (2) and BOBCAT (3), every stat 0 so that each
// roll is the book bonus alone; MaxHelpers 10, LockOutAfter 3.
class AttackTest : public GameFixture {
 protected:
  // The screen files hold one marker line apiece, so a test can tell from the output which of them
  // was shown. The vorna names are the ones shown to callers without colour. The players are only
  // prepared here; Run writes them to the file, so a test changes the members before it calls Run.
  void SetUp() override {
    GameFixture::SetUp();
    WriteFile("vorn.013", "COVERT SCREEN\r\n");
    WriteFile("vorna.013", "PLAIN COVERT SCREEN\r\n");
    WriteFile("vorn.014", "STORE LIST\r\n");
    WriteFile("vorna.014", "PLAIN STORE LIST\r\n");
    WriteFile("vorn.023", "HIT SCREEN\r\n");
    alice = Zeroed(Player("ALICE ADAMS", "ALICE", kToday));
    alice.Node = "2";
    bobby = Zeroed(Player("BOB BROWN", "BOBBY", kYesterday));
    bobcat = Zeroed(Player("BOB CATT", "BOBCAT", kYesterday));
  }
  static PlayerRecord Zeroed(PlayerRecord r) {
    r.Bargain = r.Kismet = r.Scrounge = r.Charisma = r.Pilfer = 0;
    return r;
  }
  // Writes the three players and runs the screen for ALICE with the caller's keys; the session
  // may end inside (time-out, error trap).
  void Run(const std::string& keys) {
    // The records are written from the members on every Run. A second Run in the same test
    // therefore starts from alice, bobby and bobcat as they stand in memory, not from what the
    // first one left in the file.
    PutPlayer(1, alice);
    PutPlayer(2, bobby);
    PutPlayer(3, bobcat);
    Game().RecordNumber = 1;
    Game().HookSaves = SaveFrom::kFile;
    Game().Players.Open();
    Caller(keys);
    // Many expected numbers rest on these limits. With lockOutAfter 3, a store with 3 bad bargains
    // is closed to the player and one with 2 is next to close.
    Single record = 1, maxHelpers = 10, lockOutAfter = 3;
    std::string messages = "1.MSG";
    try {
      ATTACK(record, messages, maxHelpers, lockOutAfter);
      // Reached only when ATTACK comes back by itself, as it does on M. A time-out or a run-time
      // error leaves through SessionEnd instead, which is how tests tell the two endings apart.
      returned = true;
    } catch (const SessionEnd&) {
      returned = false;
    }
    // SessionEnd is caught above, so the file is closed after both endings, before a test reads
    // the records back.
    Game().Players.Close();
  }
  // What the caller was shown, without the escape sequences.
  std::string Shown() const {
    // Matches ESC [, the parameters and the final letter. Cursor moves vanish without leaving a
    // blank or a line break, so texts drawn at different places come out joined. Where the
    // position matters, tests look for the sequence itself with Saw or draw the output on a
    // ScreenModel.
    static const std::regex escape("\x1b\\[[0-9;?]*[@-~]");
    return std::regex_replace(port.sent, escape, "");
  }
  bool Seen(const std::string& text) const { return Shown().find(text) != std::string::npos; }
  int TimesSeen(const std::string& text) const {
    std::string s = Shown();
    int n = 0;
    for (size_t at = s.find(text); at != std::string::npos; at = s.find(text, at + 1)) ++n;
    return n;
  }
  std::string Notes(int record) {
    // A message file that does not exist reads as empty, so comparing with "" also covers a victim
    // who was never written to.
    return ReadWholeFile(std::to_string(record) + ".MSG").value_or("");
  }
  // Slots count from 1 to 30. Tests that follow an item from one player to another pass their own
  // condition and value, so that the moved fields differ from these defaults.
  static void Give(PlayerRecord& r, int slot, const std::string& name, int32_t condition = 5,
                   int64_t value = 10) {
    r.ItemName[slot] = name;
    r.ItemCondition[slot] = condition;
    r.ItemValue[slot] = Currency::Whole(value);
  }
  // The full text of a message file holding a single note. Tests compare the whole file with it,
  // so a second or stray note fails them as well.
  static std::string Note(const std::string& line) {
    return std::string(kMessageSeparator) + "\r\n" + line + "\r\n";
  }

  PlayerRecord alice, bobby, bobcat;
  bool returned = false;
};

TEST_F(AttackTest, EmptyNameOffersEveryOtherPlayerButNeverOneself) {
  alice.AttacksLeft = 3;
  // A starts spying, Enter gives the empty name, the two N turn down BOBBY and BOBCAT, Enter
  // passes the message and M leaves.
  Run("A\rNN\rM");
  EXPECT_TRUE(returned);
  EXPECT_TRUE(Seen("Is BOBBY who you want? [Y] or [N]"));
  EXPECT_TRUE(Seen("Is BOBCAT who you want?"));
  EXPECT_FALSE(Seen("Is ALICE"));
  EXPECT_TRUE(Seen("No player found by that name!"));
  EXPECT_EQ(ReadBack(1).AttacksLeft, 3);
}

TEST_F(AttackTest, PartialNameAsksInRecordOrderAndSpiesOnTheOneChosen) {
  bobcat.Cash = Currency::Whole(1234);
  bobcat.Helpers = 3;
  Give(bobcat, 4, "BRASS LAMP");
  Give(bobcat, 9, "OLD TYRE");
  // Tally entries as the info lines show them: 2 is the concealment, 3 the shares, 5 the banked
  // scrounges and 6 the primed weapon. Entry 10, used by the shooting tests, is the weapon's
  // strength.
  bobcat.Tally[3] = " 100";
  bobcat.Tally[6] = "PRIME";
  bobcat.Tally[2] = "CONCEAL";
  bobcat.Tally[5] = " 7";
  // With every stat 0 the book's bonus decides the contest, so ALICE wins whatever is drawn and no
  // seed is needed. Giving the book to the victim makes her lose just as surely.
  Give(alice, 1, "BOOK OF CHARISMA");
  alice.AttacksLeft = 2;
  Run("A bob \rxNY\rM");  // typed in lower case with blanks; "x" asks again
  EXPECT_EQ(TimesSeen("Is BOBBY who you want?"), 2);
  const char* info[] = {
      "You find out the following info!",  "                    Cash: $1,234",
      "                 Helpers: 3",        "              Items Held: 2",
      "            Stock Shares: 100",      "           Weapon Primed: PRIME",
      "         Items Concealed: CONCEAL",  "        Banked Scrounges: 7",
  };
  for (const char* line : info) EXPECT_TRUE(Seen(line)) << line;
  EXPECT_TRUE(Saw("\x1b[4;15f"));  // the info lines start at column 15
  EXPECT_EQ(Notes(3), Note("ALICE was checking up on you on 03-05-2024"));
  EXPECT_EQ(Notes(2), "");
  EXPECT_EQ(ReadBack(1).AttacksLeft, 1);
}

TEST_F(AttackTest, NoTargetNoAttackSpent) {
  alice.AttacksLeft = 2;
  bobcat.Node = "3";  // playing on node 3
  // Quitting at the name prompt, listing the players, an unknown name and a player who is on
  // another node all end without a target, and the count stays at 2.
  Run("AQ\rAL\r\rAZED\r\rABOBC\rY\rM");
  EXPECT_TRUE(Seen("Player NAME, partial name, [L]ist Players, or [Q]uit: "));
  EXPECT_TRUE(Seen("ALICE               "));  // the list shows the whole field
  EXPECT_TRUE(Seen("BOBCAT              "));
  EXPECT_TRUE(Seen("No player found by that name!"));
  EXPECT_TRUE(Seen("You can't seem to find BOBCAT at the brindlox!"));
  EXPECT_EQ(ReadBack(1).AttacksLeft, 2);
  EXPECT_EQ(Notes(3), "");
}

TEST_F(AttackTest, SpyingLostSpendsAnAttackAndLeavesNoNote) {
  Give(bobby, 1, "BOOK OF CHARISMA");
  alice.AttacksLeft = 1;
  // The spying uses up the last attack, so T and X are both refused, which accounts for the
  // message showing twice; M still leaves.
  Run("ABOBBY\rY\rTXM");
  EXPECT_TRUE(Seen("You can't find anyone willing to talk to you!"));
  EXPECT_EQ(Notes(2), "");
  // With none left every key but M is refused.
  EXPECT_EQ(TimesSeen("You have used all your attacks for today!!"), 2);
  EXPECT_EQ(ReadBack(1).AttacksLeft, 0);
  EXPECT_TRUE(returned);
}

TEST_F(AttackTest, BlackballCountsABadBargainAtTheChosenStore) {
  Give(alice, 1, "BOOK OF CHARISMA");
  alice.AttacksLeft = 2;
  bobby.BadBargains[1] = 2;
  bobby.BadBargains[2] = 3;
  bobby.BadBargains[4] = 5;
  // Stores run from 1 to 20, so 0 and 21 are asked again and 4 is taken at the third prompt.
  Run("BBOBBY\rY0\r21\r4\r\rM");
  EXPECT_TRUE(Seen("STORE LIST"));
  EXPECT_TRUE(Seen("Pick the store number you wish to coerce"));
  EXPECT_TRUE(Seen("against BOBBY"));
  EXPECT_EQ(TimesSeen("Which store [#-##]? "), 3);
  EXPECT_TRUE(Seen("You pursuade them to not buy items!"));
  PlayerRecord b = ReadBack(2);
  EXPECT_EQ(b.BadBargains[4], 6);  // a closed store may be chosen
  EXPECT_EQ(b.BadBargains[1], 2);
  EXPECT_EQ(Notes(2), Note("ALICE blackballed you at store # 4  on 03-05-2024"));
  EXPECT_EQ(ReadBack(1).AttacksLeft, 1);
}

TEST_F(AttackTest, StoreListMarksTheNextToCloseAndTheClosed) {
  alice.AttacksLeft = 2;
  bobby.BadBargains[1] = 2;
  bobby.BadBargains[2] = 3;
  bobby.BadBargains[3] = 1;
  // The caller goes silent at the store prompt, whose own time-out comes first when the
  // inactivity limit is longer (a sysop's key during the prompt puts it further off).
  Door().KeyboardTimeout = 300;
  Run("BBOBBY\rY");
  EXPECT_FALSE(returned);
  ScreenModel m;  // the caller's screen
  m.Write(port.sent.substr(0, port.sent.rfind("Which store")));  // before the exit's screens
  EXPECT_EQ(m.At(2, 26).ch, '2');
  EXPECT_EQ(m.At(2, 26).attr, 0x80 | 0x40 | 11);  // blinking light cyan on red
  EXPECT_EQ(m.At(4, 26).ch, '1');
  EXPECT_EQ(m.At(4, 26).attr, 0x40 | 11);
  EXPECT_EQ(m.RowText(3).substr(5, 24), "CLOSED!                 ");
  EXPECT_EQ(m.At(3, 6).attr, 0x40 | 8);
  EXPECT_EQ(m.At(5, 26).ch, '0');
  // Leaving on the time-out: offline, nothing spent.
  PlayerRecord a = ReadBack(1);
  EXPECT_EQ(a.Node, "999");
  EXPECT_EQ(a.AttacksLeft, 2);
}

TEST_F(AttackTest, BlackballLostOrLockedOut) {
  alice.AttacksLeft = 3;
  Give(bobby, 1, "BOOK OF CHARISMA");
  // With all 20 stores at the limit BOBCAT is turned down before any contest, and that costs
  // nothing.
  for (int s = 1; s <= 20; ++s) bobcat.BadBargains[s] = 3;
  Run("BBOBCAT\rY\rBBOBBY\rY7\r\rM");
  EXPECT_TRUE(Seen("They're locked out of all the stores! <G>"));
  EXPECT_TRUE(Seen("They like BOBBY, and won't do it!"));
  EXPECT_EQ(ReadBack(2).BadBargains[7], 0);
  EXPECT_EQ(Notes(2), "");
  EXPECT_EQ(ReadBack(1).AttacksLeft, 2);  // only the lost contest spent one
}

TEST_F(AttackTest, CoercingTheOnlyHelperBringsThreeScrounges) {
  Give(alice, 1, "BOOK OF CHARISMA");
  alice.AttacksLeft = 3;
  alice.Helpers = 3;
  alice.ScroungesToday = Currency::Whole(10);
  bobby.Helpers = 1;
  // BOBBY's one helper makes ALICE's 3 into 4 and adds 3 scrounges to her 10. Trying BOBCAT, who
  // has no helpers, still costs an attack, unlike the refusals when planting.
  Run("CBOBBY\rY\rCBOBCAT\rY\rM");
  EXPECT_TRUE(Seen("You coerced some of the helpers to join you!"));
  EXPECT_TRUE(Seen("BOBCAT has no helpers to coerce!"));
  EXPECT_EQ(ReadBack(2).Helpers, 0);
  EXPECT_EQ(Notes(2), Note("ALICE coerced  1  helpers on 03-05-2024"));
  EXPECT_EQ(Notes(3), "");
  PlayerRecord a = ReadBack(1);
  EXPECT_EQ(a.Helpers, 4);
  EXPECT_EQ(a.ScroungesToday, Currency::Whole(13));
  EXPECT_EQ(a.AttacksLeft, 1);  // the one spent on BOBCAT is written on the way out
}

TEST_F(AttackTest, CoercingWithNoRoomTalksThemIntoQuitting) {
  Give(alice, 1, "BOOK OF CHARISMA");
  alice.AttacksLeft = 1;
  // ALICE is at the limit of 10, so the helper cannot join her, yet BOBBY loses him all the same.
  alice.Helpers = 10;
  bobby.Helpers = 1;
  Run("CBOBBY\rY\rM");
  EXPECT_TRUE(Seen("You coerced 1 to quit!"));
  EXPECT_EQ(ReadBack(2).Helpers, 0);
  EXPECT_EQ(ReadBack(1).Helpers, 10);
}

TEST_F(AttackTest, PlantRefusalsSpendNothing) {
  alice.AttacksLeft = 2;
  // Planting needs a free slot on the victim's side, so all 30 are filled here. The second call
  // uses BOBCAT, who has room, to reach the check that ALICE has something to give.
  for (int s = 1; s <= 30; ++s) Give(bobby, s, "PIPE");
  Give(alice, 1, "KETTLE");
  Run("TBOBBY\rY\rM");
  EXPECT_TRUE(Seen("BOBBY has no free space!"));
  NewCall();
  EmptySlot(alice, 1);
  Run("TBOBCAT\rY\rM");
  EXPECT_TRUE(Seen("You have nothing to trade!"));
  EXPECT_EQ(ReadBack(1).AttacksLeft, 2);
}

TEST_F(AttackTest, PlantedItemMovesWholeToTheFirstFreeSlot) {
  Give(alice, 1, "BOOK OF PILFER");
  Give(alice, 2, "RUSTY KETTLE", 7, 40);
  Give(alice, 20, "TIN BATH");
  Give(bobby, 1, "PIPE");
  Give(bobby, 2, "HOSE");
  alice.AttacksLeft = 2;
  // The list pages at 15 (E skips the rest), V shows it again, then bad and free slots are
  // asked again.
  Run("TBOBBY\rYEV\r\r\r31\r5\r2\rM");
  EXPECT_EQ(TimesSeen("       Item Name                    Condition           Value (est)"), 2);
  // Blanks count here: the condition is padded to 10 and followed by 11 more before the value. A
  // free slot has neither, which leaves the 21 blanks in the next check.
  EXPECT_TRUE(Seen("2.    " + Pad("RUSTY KETTLE", 30) + Pad(" 7", 10) + std::string(11, ' ') +
                   "$40"));
  EXPECT_TRUE(Seen("5.    " + Pad("EMPTY", 30) + std::string(21, ' ') + "6.    EMPTY"));
  EXPECT_TRUE(Seen("20.   TIN BATH"));  // on the second page of the second showing
  // One prompt apiece for V, for 31 (past the last slot), for 5 (a free slot) and for 2, which is
  // accepted.
  EXPECT_EQ(TimesSeen("What Item to Trade [#-##] or [V]iew? "), 4);
  PlayerRecord a = ReadBack(1), b = ReadBack(2);
  EXPECT_EQ(TrimRight(a.ItemName[2]), "EMPTY");
  EXPECT_EQ(a.ItemCondition[2], 0);
  EXPECT_EQ(a.ItemValue[2], Currency{});
  EXPECT_EQ(TrimRight(b.ItemName[3]), "RUSTY KETTLE");
  EXPECT_EQ(b.ItemCondition[3], 7);
  EXPECT_EQ(b.ItemValue[3], Currency::Whole(40));
  EXPECT_EQ(Notes(2), Note("ALICE gave you a RUSTY KETTLE on 03-05-2024"));
  EXPECT_EQ(a.AttacksLeft, 1);
}

TEST_F(AttackTest, EqualRollsCatchThePlanterButNotTheThief) {
  Give(alice, 1, "KETTLE");
  Give(bobby, 1, "GOLD WATCH", 9, 120);
  Give(bobby, 3, "SILVER SPOON", 4, 15);
  bobby.Tally[2] = "CONCEAL";
  alice.AttacksLeft = 2;
  // Neither player has a book, so both contests are 0 against 0. A tie goes to the victim when
  // planting and to the thief when stealing. ALICE keeps her kettle in slot 1, so the stolen spoon
  // lands in slot 2. The failed plant leaves no note, and the file holds only the theft.
  Run("TBOBBY\rY\rSBOBBY\rYE2\r3\rM");
  EXPECT_TRUE(Seen("BOBBY caught you trying to plant something!"));
  // The concealed list: names hidden, free slots blank, a free slot still refused.
  const std::string hidden = Pad("CONCEALED ITEM!", 30) + std::string(21, ' ');
  EXPECT_TRUE(Seen("1.    " + hidden + "2.    " + std::string(51, ' ') + "3.    " + hidden));
  EXPECT_FALSE(Seen("GOLD WATCH"));
  EXPECT_FALSE(Seen("$120"));
  EXPECT_EQ(TimesSeen("What Item to Take [#-##] or [V]iew? "), 2);
  PlayerRecord a = ReadBack(1), b = ReadBack(2);
  EXPECT_EQ(TrimRight(a.ItemName[2]), "SILVER SPOON");
  EXPECT_EQ(a.ItemCondition[2], 4);
  EXPECT_EQ(a.ItemValue[2], Currency::Whole(15));
  EXPECT_TRUE(SlotEmpty(b, 3));
  EXPECT_EQ(TrimRight(b.ItemName[1]), "GOLD WATCH");
  EXPECT_EQ(Notes(2), Note("ALICE stole a SILVER SPOON on 03-05-2024"));
  EXPECT_EQ(a.AttacksLeft, 0);
}

TEST_F(AttackTest, CaughtThiefIsNamedAndRefusalsCountAsTheyShould) {
  Give(bobby, 1, "BOOK OF PILFER");
  // 29 items leave one slot free, so the theft is tried. Being caught and finding BOBCAT with
  // nothing to steal both cost an attack, taking 5 to 3. With slot 30 filled further down, the
  // screen refuses before the contest and spends nothing.
  for (int s = 1; s <= 29; ++s) Give(alice, s, "PIPE");
  alice.AttacksLeft = 5;
  Run("SBOBBY\rY\rSBOBCAT\rY\rM");
  EXPECT_TRUE(Seen("You were caught!"));
  EXPECT_EQ(Notes(2), Note("You caught ALICE trying to steal an item on 03-05-2024"));
  EXPECT_TRUE(Seen("BOBCAT has no items to steal!"));
  EXPECT_EQ(ReadBack(1).AttacksLeft, 3);
  NewCall();
  alice.AttacksLeft = 5;
  Give(alice, 30, "PIPE");
  Run("SBOBBY\rY\rM");
  EXPECT_TRUE(Seen("You have no room left to hold any items!"));
  EXPECT_EQ(ReadBack(1).AttacksLeft, 5);
}

TEST_F(AttackTest, EmbezzlingMovesSharesPastTheLimit) {
  Give(alice, 1, "BOOK OF PILFER");
  alice.Tally[3] = " 5000";  // at MaxShares already
  // 50 shares yield exactly 1 at the lowest and at the highest draw, so the result is fixed
  // without a seed.
  bobby.Tally[3] = " 50";
  alice.AttacksLeft = 3;
  Run("EBOBBY\rY\rEBOBCAT\rY\rM");
  EXPECT_TRUE(Seen("You embezzled 1 shares of stock!"));
  EXPECT_TRUE(Seen("BOBCAT has no stocks to embezzle!"));
  EXPECT_EQ(TallyValue(ReadBack(2), 3), 49);
  PlayerRecord a = ReadBack(1);
  EXPECT_EQ(TallyValue(a, 3), 5001);
  EXPECT_EQ(a.AttacksLeft, 1);
  EXPECT_EQ(Notes(2), Note("ALICE embezzled  1  shares of stock on 03-05-2024"));
  EXPECT_TRUE(FileExists("LOCAL.BUL"));  // the bulletins were rewritten
}

TEST_F(AttackTest, EmbezzlingAHalfShareMovesTheHalf) {
  Give(alice, 1, "BOOK OF PILFER");
  alice.Tally[3] = " 0";
  bobby.Tally[3] = " .5";  // as the sysop's editor can set it
  alice.AttacksLeft = 1;
  Run("EBOBBY\rY\rM");
  EXPECT_TRUE(Seen("You embezzled 0.5 shares of stock!"));
  EXPECT_EQ(TallyValue(ReadBack(2), 3), 0);
  EXPECT_EQ(TallyValue(ReadBack(1), 3), 0.5);
}

TEST_F(AttackTest, EmbezzlerCaughtOnEqualRolls) {
  bobby.Tally[3] = " 1000";
  alice.AttacksLeft = 1;
  // Unlike stealing, embezzling fails on a tie, and unlike a caught thief, a caught embezzler is
  // not reported to the victim.
  Run("EBOBBY\rY\rM");
  EXPECT_TRUE(Seen("You were caught!"));
  EXPECT_EQ(TallyValue(ReadBack(2), 3), 1000);
  EXPECT_EQ(Notes(2), "");
  EXPECT_EQ(ReadBack(1).AttacksLeft, 0);
}

TEST_F(AttackTest, ShootingRefusalsSpendNothing) {
  alice.AttacksLeft = 2;
  bobby.Tally[10] = " 5";
  bobby.Cash = Currency{};
  Run("FBOBBY\rY");  // no weapon: back to the key loop, then silent
  EXPECT_TRUE(Seen("You have no weapon to attack with!!"));
  NewCall();
  alice.Tally[10] = " 3";
  Run("FBOBBY\rY\rM");
  EXPECT_TRUE(Seen("BOBBY is already too bad off!"));
  EXPECT_EQ(ReadBack(1).AttacksLeft, 2);
  EXPECT_EQ(Notes(2), "");
}

TEST_F(AttackTest, MissAndAPrimedVictimFiresBack) {
  // The chance is 1 * 7 - 10 = -3. The shot is drawn from 1 to 100, so neither this nor BOBBY's
  // chance of 0 can hit, and the test needs no seed.
  alice.Tally[10] = " 1";
  Give(alice, 1, "CURSED BOOK OF WEAPONRY");  // chance -3: never hits
  alice.AttacksLeft = 2;
  alice.Cash = Currency::Whole(500);
  bobby.Cash = Currency::Whole(1000);
  bobby.Tally[6] = "PRIME";  // weapon 0, no book: chance 0, never hits back
  Run("FBOBBY\rY\r\rM");
  EXPECT_TRUE(Seen("You have a -3% chance to hit BOBBY"));
  EXPECT_TRUE(Seen("You take aim.....and fire!"));
  EXPECT_TRUE(Seen("You MISSED him!"));
  EXPECT_TRUE(Seen("BOBBY has their weapon PRIMED, look out!"));
  EXPECT_TRUE(Seen("They MISSED you!"));
  // The answering shot is added as a further line to the same note, without a separator of its
  // own.
  EXPECT_EQ(Notes(2), Note("ALICE took a shot at YOU and missed on 03-05-2024") +
                          "You shot back and missed them!\r\n");
  PlayerRecord a = ReadBack(1), b = ReadBack(2);
  EXPECT_EQ(a.AttacksLeft, 1);
  EXPECT_EQ(a.Cash, Currency::Whole(500));
  EXPECT_EQ(b.Cash, Currency::Whole(1000));
  EXPECT_EQ(Trim(b.Tally[6]), "PRIME");  // priming is not used up
}

TEST_F(AttackTest, HitSendsTheBillSellsSharesWhenCashRunsShortAndIsAnswered) {
  alice.Tally[10] = " 10";
  Give(alice, 1, "BOOK OF WEAPONRY");  // 80 %
  alice.AttacksLeft = 1;
  bobby.Cash = Currency::Whole(10);
  bobby.Tally[3] = " 2000";  // worth 42,010 at $21: a bill of 210 to 420
  bobby.Tally[6] = "PRIME";  // fires back after a hit too (chance 0: a miss)
  // A seed whose first draw, the shot, hits.
  uint32_t seed = 1;
  // Looks for a seed whose first draw gives a number from 1 to 80, computed as the shot is. This
  // holds only while nothing between the seeding and the shot calls RND; a new draw there would
  // shift the sequence and could turn the hit into a miss.
  for (;; ++seed) {
    RandomizeWith(seed);
    if (Int(static_cast<double>(RND() * 100.0f + 1.0f)) <= 80) break;
  }
  // The loop has used up the first draw, so the generator is seeded again for the shot to get that
  // same number.
  RandomizeWith(seed);
  Run("FBOBBY\rY\r\rM");
  EXPECT_TRUE(Seen("You have a 80% chance to hit BOBBY"));
  EXPECT_TRUE(Seen("HIT SCREEN"));
  std::smatch m;
  std::string notes = Notes(2);
  // The bill depends on the seed found, so both amounts are captured and checked against each
  // other. The double blanks come from BASIC's way of printing a number, with a blank before and
  // after it.
  const std::regex expected(
      "==========\r\n"
      "ALICE shot you for \\$([0-9]+) damage on 03-05-2024\r\n"
      "You had to sell  ([0-9]+)  shares of stock to pay the bill!\r\n"
      "You shot back and missed them!\r\n");
  ASSERT_TRUE(std::regex_match(notes, m, expected)) << notes;
  int bill = std::stoi(m[1]);
  int sold = std::stoi(m[2]);
  EXPECT_GE(bill, 210);
  EXPECT_LE(bill, 420);
  // The 10 dollars of cash go first, and integer division rounds the sale down as PayBill does: a
  // bill of 210 leaves 200, which sells 9 shares.
  EXPECT_EQ(sold, (bill - 10) / 21);
  EXPECT_TRUE(Seen("DAMAGE: $" + std::to_string(bill)));
  EXPECT_TRUE(Saw("\x1b[7;11f"));
  PlayerRecord b = ReadBack(2);
  EXPECT_EQ(b.Cash, Currency{});
  EXPECT_EQ(TallyValue(b, 3), 2000 - sold);
  EXPECT_EQ(ReadBack(1).AttacksLeft, 0);
}

TEST_F(AttackTest, PlainCallersGetThePlainScreens) {
  Door().ColourMode = 0;
  alice.AttacksLeft = 4;
  Run("BBOBBY\rY\r");  // silent at the store prompt
  EXPECT_TRUE(Seen("PLAIN COVERT SCREEN"));
  EXPECT_TRUE(Seen("PLAIN STORE LIST"));
  // Callers without colour still get cursor positioning; AttackMenuTest expects the same sequence
  // for the colour screen.
  EXPECT_TRUE(Saw("\x1b[13;39f"));
}

TEST_F(AttackTest, RunTimeErrorMarksThePlayerOfflineAndLogsTheModule) {
  // The missing file is what raises the error: 53 is BASIC's "File not found".
  DeleteFile("vorntot.old");
  alice.AttacksLeft = 2;
  Run("M");
  EXPECT_FALSE(returned);
  std::string err = ReadWholeFile("KELVANE.ERR").value_or("");
  // rfind with position 0 can match only at the start, so this checks how the log begins and
  // leaves the rest of its line open.
  EXPECT_EQ(err.rfind("Kelvane: ERROR #  53  in Line 1100 ", 0), 0u) << err;
  EXPECT_EQ(ReadBack(1).Node, "999");
}

TEST_F(AttackTest, TargetChangesAreMadeOnTheRecordAsTheFileHoldsIt) {
  PutPlayer(1, alice);
  PutPlayer(2, bobby);
  Game().Players.Open();
  Visit().TargetNumber = 2;
  Visit().Target = bobby;  // read at selection
  bobby.Helpers = 7;       // then changed by another node
  PutPlayer(2, bobby);
  {
    // Taking the lock reads the target's record again, so the 7 helpers replace the older copy
    // held since the selection. The lock lasts to the end of this block and is gone before the
    // player file is closed.
    TargetLock lock;
    EXPECT_EQ(Visit().Target.Helpers, 7);
    // Another open of the file (as another node has) finds the record's range locked.
    int fd = open("brindlox.ply", O_RDWR);
    ASSERT_GE(fd, 0);
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    // Records lie one after another from offset 0, so record 2 begins one record size into the
    // file.
    fl.l_start = kPlayerRecordSize;
    fl.l_len = kPlayerRecordSize;
    ASSERT_EQ(fcntl(fd, F_OFD_GETLK, &fl), 0);
    // The query takes no lock. It overwrites fl with the conflicting lock it finds, or sets the
    // type to F_UNLCK when there is none, which is why fl is cleared and filled in again before
    // the next query.
    EXPECT_EQ(fl.l_type, F_WRLCK);
    fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = kPlayerRecordSize;
    ASSERT_EQ(fcntl(fd, F_OFD_GETLK, &fl), 0);
    EXPECT_EQ(fl.l_type, F_UNLCK);  // the own record is not held
    close(fd);
  }
  Game().Players.Close();
}

class AttackMenuTest : public GameFixture {};

TEST_F(AttackMenuTest, KeyAOpensTheScreenOnlyWithAttacksLeft) {
  WriteFile("vorn.013", "COVERT SCREEN\r\n");
  PlayerRecord bob = Player("BOB SMITH", "BOBBY", kToday);
  bob.AttacksLeft = 0;
  PutPlayer(1, bob);
  PutPlayer(2, Player("CARL CHASE", "CARL", kYesterday));
  // These tests go through the whole session rather than calling ATTACK directly: the first A is
  // the main menu's key, and a second A, as in the later call, is the screen's own key for spying.
  Caller("\rA");
  RunSession();
  EXPECT_FALSE(Saw("COVERT SCREEN"));
  NewCall();
  bob.AttacksLeft = 5;
  PutPlayer(1, bob);
  // A spy on CARL (won or lost, it costs one), back to the menu, then the caller goes silent.
  Caller("\rAACARL\rY\r\rM");
  RunSession();
  EXPECT_TRUE(Saw("COVERT SCREEN"));
  EXPECT_TRUE(Saw("\x1b[13;39f"));
  PlayerRecord back = ReadBack(1);
  EXPECT_EQ(back.AttacksLeft, 4);  // the menu's buffer took the screen's record back
  EXPECT_EQ(Trim(back.Node), "999");
}

}  // namespace

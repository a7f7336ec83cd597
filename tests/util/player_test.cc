// Finding a player by part of a name, giving special items into slots, and the player editor's
// changes with their limits.
#include "util_fixture.h"

namespace {

// The three players overlap on purpose: "IRON" is in the aliases of the first two and also in the
// real name of the second, so one search can match a record twice.
class Players : public UtilTest {
 protected:
  // The order matters: it gives the record numbers 1, 2 and 3 that the tests use.
  void SetUp() override {
    AddPlayer("JOHN SMITH", "IRONFIST");
    AddPlayer("MARY IRONS", "SCRAPIRON");
    AddPlayer("PAT JONES", "TINKER");
  }
  // FindPlayer with the name, inside a dialogue that the fixture can run.
  int64_t Find(const std::string& name, const std::string& answers) {
    // -1 stays if the answers run out before FindPlayer returns, which tells that apart from 0,
    // nobody found.
    int64_t found = -1;
    PlayerFile f;
    Run([&](Console& c) { found = FindPlayer(c, f, name); }, answers);
    return found;
  }
};

TEST_F(Players, FindOffersEachMatchInRecordOrder) {
  struct Case { const char* name; const char* answers; int64_t found; const char* asked; };
  // The search ignores case and outer blanks, and an empty name matches every player. An answer
  // other than yes or no, such as "maybe", repeats the question. Cases that find nobody end with
  // an extra empty line for the [ENTER] prompt.
  const Case cases[] = {
      {"iron", "n\ny\n", 2, "Is IRONFIST who you want?|Is SCRAPIRON who you want?|"},
      // The alias matched and was refused: the real name IRONS is not offered again.
      {"IRON", "n\nn\n\n", 0, "Is IRONFIST who you want?|Is SCRAPIRON who you want?|"},
      {" jones ", "y\n", 3, "Is PAT JONES who you want?|"},
      {"", "n\nn\ny\n", 3,
       "Is IRONFIST who you want?|Is SCRAPIRON who you want?|Is TINKER who you want?|"},
      {"tink", "maybe\ny\n", 3, "Is TINKER who you want?|Is TINKER who you want?|"},
      {"NOBODY", "\n", 0, ""},
  };
  for (const Case& c : cases) {
    // A fresh console for each case keeps the text of earlier ones out of the counts.
    con_ = HeadlessConsole();
    EXPECT_EQ(Find(c.name, c.answers), c.found) << c.name;
    std::string asked, t = Text();
    // Collects every question from "Is " to the end of its line, so the order of the offers is
    // checked as well as their number.
    for (size_t at = t.find("Is "); at != std::string::npos; at = t.find("Is ", at + 1))
      asked += t.substr(at, t.find('\n', at) - at) + "|";
    EXPECT_EQ(asked, c.asked) << c.name;
    EXPECT_EQ(Shown("Player not found!\nPress [ENTER]"), c.found == 0 ? 1 : 0) << c.name;
  }
}

TEST_F(Players, MissingPlayerFileFindsNobodyAndIsNotCreated) {
  DeleteFile(kPlayerFileName);
  EXPECT_EQ(Find("", "\n"), 0);
  EXPECT_FALSE(FileExists(kPlayerFileName));
}

TEST_F(Players, SpecialItemSlot) {
  PlayerRecord r = Player(1);
  r.ItemName[1] = "HUBCAP";
  r.ItemName[2] = "EMPTY    ";
  // Slot 1 is taken, and "EMPTY" counts as free even with blanks after it, so slot 2 is chosen.
  EXPECT_EQ(SpecialItemSlot(r), 2);
  for (int i = 1; i <= 30; ++i) {
    r.ItemName[i] = "ITEM";
    r.ItemValue[i] = Currency::Whole(500 + i);
  }
  // With no slot free, the cheapest item gives way. Slots 4 and 7 tie at 40, and the lower number
  // wins.
  r.ItemValue[7] = r.ItemValue[4] = Currency::Whole(40);
  EXPECT_EQ(SpecialItemSlot(r), 4);  // cheapest, first of equals
  // Items worth 100,000 or more are never replaced. Only slot 30, one ten-thousandth below that,
  // qualifies; once it too is raised, the result is 0 for no slot.
  for (int i = 1; i <= 30; ++i) r.ItemValue[i] = Currency::Whole(100000);
  r.ItemValue[30] = Currency::FromRaw(999999999);  // 99,999.9999 is still below
  EXPECT_EQ(SpecialItemSlot(r), 30);
  r.ItemValue[30] = Currency::Whole(250000);
  EXPECT_EQ(SpecialItemSlot(r), 0);
}

TEST_F(Players, GiveSpecialItems) {
  PlayerRecord r = Player(3);
  // Filling slot 1 first shows that gifts go to the next free slots, 2 and 3, and leave this item
  // alone.
  r.ItemName[1] = "RUSTY NAIL";
  SavePlayer(3, r);
  // Two gifts to TINKER with refused choices in between; Q at the third ends the dialogue.
  ASSERT_TRUE(Run(GiveSpecialItem, "tinker\ny\n8\n" "tink\ny\n9\nx\n7\n" "tinker\ny\nq\n"));
  r = Player(3);
  // The name comes back padded to 30 characters: 10 of text and 20 blanks.
  EXPECT_EQ(r.ItemName[1], std::string("RUSTY NAIL") + std::string(20, ' '));
  EXPECT_EQ(TrimRight(r.ItemName[2]), "BOOK OF WEAPONRY");
  EXPECT_EQ(r.ItemCondition[2], 100);
  EXPECT_EQ(r.ItemValue[2], Currency::Whole(1000));
  EXPECT_EQ(TrimRight(r.ItemName[3]), "BRINDLOX DOGS BONE");
  EXPECT_EQ(r.ItemValue[3], Currency::Whole(1));
  EXPECT_EQ(TrimRight(r.ItemName[4]), "EMPTY");
  // One choice for the first gift, three for the second because 9 and x are refused, and one for
  // the q.
  EXPECT_EQ(Shown("Choice (1-8 or Q): "), 5);
  EXPECT_EQ(Shown("Type 999 to quit.\nNAME: "), 3);
  // 999 at the name returns at once.
  con_ = HeadlessConsole();
  ASSERT_TRUE(Run(GiveSpecialItem, "999\n"));
  EXPECT_EQ(Shown("Is "), 0);
}

TEST_F(Players, GiftScreen) {
  PlayerRecord r = Player(1);
  r.Cash = Currency::FromDouble(1234.5);
  r.Bargain = -2;
  SavePlayer(1, r);
  // The answers stop at the choice prompt, so the gift screen is still there to inspect.
  EXPECT_FALSE(Run(GiveSpecialItem, "ironfist\ny\n"));
  HeadlessConsole& c = con_;
  EXPECT_EQ(c.Model().RowText(1).rfind("               REAL NAME: JOHN SMITH", 0), 0u);
  // Numbers are printed with a blank in place of a plus sign, hence two blanks before 1234.5 but
  // only one before -2 below.
  EXPECT_EQ(c.Model().RowText(3).rfind("                    CASH:  1234.5 ", 0), 0u);
  EXPECT_EQ(c.Model().RowText(6).rfind("           BARGAIN VALUE: -2 ", 0), 0u);
  EXPECT_EQ(c.Model().RowText(13).rfind("            COVERTS LEFT:  5 ", 0), 0u);
  EXPECT_EQ(RowOf(c, "Give what Item? (1) Book of Charisma"), 15);
  EXPECT_EQ(AttrOf(c, "(Q) to QUIT."), pcattr::kYellow);
  EXPECT_EQ(RowOf(c, "Choice (1-8 or Q): "), 19);
  EXPECT_EQ(AttrOf(c, "Choice (1-8 or Q): "), pcattr::kGrey);
}

TEST_F(Players, EditorChangesAndLimits) {
  // Each entry number is followed by its new value. 2.5, 13 and 0 name no entry and take no value,
  // so the next line is read as a choice again.
  ASSERT_TRUE(Run(ViewEditPlayer,
                  "smith\ny\n"
                  "4\n31\n"                  // capped at 30
                  "5\n-5\n"                  // negative kept
                  "9\n250\n"                 // no limit
                  "1\nthe very long new alias name\n"
                  "2\n1500.25\n"
                  "3\n7\n"
                  "11\n 12345678901234 \n"   // cut to ten characters
                  "12\nabc\n"                // stored as typed
                  "2.5\n13\n0\n"             // change nothing
                  "Q\n"));
  PlayerRecord r = Player(1);
  EXPECT_EQ(r.Bargain, 30);
  EXPECT_EQ(r.Kismet, -5);
  EXPECT_EQ(r.Helpers, 250);
  // Put in capitals and cut to 20 characters.
  EXPECT_EQ(r.Alias, "THE VERY LONG NEW AL");
  // raw counts ten-thousandths: 1500.25 is 15002500.
  EXPECT_EQ(r.Cash.raw, 15002500);
  EXPECT_EQ(r.ScroungesToday, Currency::Whole(7));
  EXPECT_EQ(r.Tally[5], "1234567890");
  EXPECT_EQ(TrimRight(r.Tally[3]), "abc");
  // Eight changes, three refused choices and the final Q make twelve prompts.
  EXPECT_EQ(Shown("Enter ## to change or Q to QUIT: "), 12);
  // The neighbouring record must stay as it was when record 1 is written.
  PlayerRecord other = Player(2);
  EXPECT_EQ(TrimRight(other.Alias), "SCRAPIRON");
}

TEST_F(Players, EditorScreen) {
  PlayerRecord r = Player(2);
  SetTally(r, 3, 40);
  r.Tally[6] = "2";
  SavePlayer(2, r);
  EXPECT_FALSE(Run(ViewEditPlayer, "scrap\ny\n"));
  struct Row { int row; const char* text; };
  // Only fields that can be changed carry a number; the real name and the date last played have
  // none.
  const Row rows[] = {
      {1, "                        REAL NAME: MARY IRONS"},
      {2, "          1.           ALIAS NAME: SCRAPIRON"},
      {3, "          2.                 CASH:  2000 "},
      {4, "                      LAST PLAYED: 03-07-2024"},
      {13, "         10.         COVERTS LEFT:  5 "},
      {15, "         12.         STOCK SHARES:  40"},
      {17, "                    PRIMED WEAPON: 2"},
  };
  for (const Row& w : rows) EXPECT_EQ(con_.Model().RowText(w.row).rfind(w.text, 0), 0u) << w.text;
  EXPECT_EQ(AttrOf(con_, "ALIAS NAME"), pcattr::kBrightWhite);
  EXPECT_EQ(AttrOf(con_, "Enter ## to change"), pcattr::kYellow);
}

TEST_F(Players, ChangeKeepsWhatAGameSessionWroteMeanwhile) {
  PlayerFile util;
  util.Open();
  PlayerRecord shown = util.Read(1);  // the editor's screen
  PlayerRecord played = Player(1);
  played.Cash = Currency::Whole(9999);
  SavePlayer(1, played);              // a game session saves the player meanwhile
  // The change must be applied to the record as it is in the file now. Writing back the copy read
  // for the screen would undo the 9999 saved in between.
  ChangePlayer(util, 1, [](PlayerRecord& r) { r.Pilfer = 12; });
  PlayerRecord now = Player(1);
  EXPECT_EQ(now.Cash, Currency::Whole(9999));
  EXPECT_EQ(now.Pilfer, 12);
  // Confirms that the screen's copy really was out of date, without which the checks above would
  // prove nothing.
  EXPECT_NE(shown.Cash, now.Cash);
}

}  // namespace

// BULLETIN: the worth, the ranking's selection sort, the ranking file and the two bulletin forms
// written from a small game directory, the "NONE" paths, a bad path and damaged records.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "data/player_file.h"
#include "data/values.h"
#include "door/door_fixture.h"
#include "messages/bulletin.h"
#include "platform/files.h"
#include "platform/runtime_error.h"

namespace {

// Cuts as well as pads: resize leaves exactly 20 characters, so a longer name would lose its tail.
// The bulletins and the ranking file show names at this width.
std::string Pad20(std::string_view s) {
  std::string t(s);
  t.resize(20, ' ');
  return t;
}

// Rounding goes towards minus infinity, not towards zero: 3 shares at 2.5 plus 0.9 is 8.4 and
// gives 8, while no shares and cash of -0.5 gives -1. Share text that is empty or not a number
// counts as no shares, so "junk" leaves the cash of 12.
TEST(PlayerWorthTest, SharesAtThePricePlusCashRoundedDown) {
  const struct {
    const char* shares;
    double price, cash;
    int64_t worth;
  } cases[] = {
      {"", 21, 5, 5},          {" 1", 2, 5, 7},      {" 3", 2.5, 0.9, 8},
      {" 2", 21, -50, -8},     {" 0", 21, -0.5, -1}, {"junk", 21, 12, 12},
  };
  for (const auto& c : cases) {
    PlayerRecord p = NewPlayer("X", "X", "999", 5);
    // The share count is kept as text in this slot, so the cases can hand over blanks and junk
    // exactly as a record might hold them.
    p.Tally[3] = c.shares;
    p.Cash = Currency::FromDouble(c.cash);
    EXPECT_EQ(PlayerWorth(p, Currency::FromDouble(c.price)), Currency::Whole(c.worth))
        << c.shares << " x " << c.price << " + " << c.cash;
  }
}

// Pins the order among equal worths, which a stable sort would get wrong. With A 5, B 5, D 7 the
// first pass swaps D with A, giving D, B, A; the second finds A no greater than B and leaves them
// so. Of two equal maxima the earlier is taken, hence Q before S in the INT64_MAX case.
TEST(SortRankingTest, HighestFirstBySelectionWithSwap) {
  const struct {
    std::vector<RankEntry> in;
    std::vector<std::string> order;
  } cases[] = {
      // The swap that brings D to the top moves A behind B.
      {{{"A", Currency::Whole(5)}, {"B", Currency::Whole(5)}, {"D", Currency::Whole(7)}},
       {"D", "B", "A"}},
      // A negative worth goes below the fillers.
      {{{"E", Currency::Whole(-20)}, {"N1", Currency()}, {"N2", Currency()}, {"F", Currency::Whole(3)}},
       {"F", "N1", "N2", "E"}},
      // Worths beyond the 24 bits of a float's mantissa are still told apart.
      {{{"P", Currency::Whole(16777219)}, {"Q", Currency::Whole(16777220)}}, {"Q", "P"}},
      {{{"P", Currency::Whole(16777216)}, {"Q", Currency::Whole(16777218)}}, {"Q", "P"}},
      {{{"P", Currency::FromRaw(INT64_MAX - 1)}, {"Q", Currency::FromRaw(INT64_MAX)},
        {"R", Currency::FromRaw(INT64_MIN)}, {"S", Currency::FromRaw(INT64_MAX)}},
       {"Q", "S", "P", "R"}},
      {{}, {}},
  };
  // The pair 16777219 and 16777220 catches a float comparison: as a float the first rounds to
  // 16777220, so Q would not look greater and P would stay on top.
  for (const auto& c : cases) {
    std::vector<RankEntry> table = c.in;
    SortRanking(table);
    std::vector<std::string> names;
    for (const RankEntry& e : table) names.push_back(e.Name);
    EXPECT_EQ(names, c.order);
  }
}

// The ranking's selection sort written out plainly: the running maximum a 32-bit float compared
// back as CURRENCY, or (`exact`) the running maximum's own worth.
void PlainSelectionSort(std::vector<RankEntry>& t, bool exact) {
  for (size_t i = 0; i < t.size(); ++i) {
    size_t best = i;
    // The rounding to float is harmless for worths up to 16777216 either way, which a float holds
    // exactly. Above that the stored maximum can differ from the entry it came from, and `exact`
    // has to be set.
    float running = static_cast<float>(t[i].Worth.ToDouble());
    for (size_t j = i + 1; j < t.size(); ++j) {
      bool greater = exact ? t[j].Worth > t[best].Worth
                           : t[j].Worth > Currency::FromDouble(static_cast<double>(running));
      // Strictly greater, so among equal worths the one met first is kept; "greater or equal"
      // would change the order of ties.
      if (greater) {
        best = j;
        running = static_cast<float>(t[j].Worth.ToDouble());
      }
    }
    // The displaced entry lands where the maximum stood, possibly behind others of its own worth.
    // Shifting the entries along instead would keep ties in file order and no longer match.
    std::swap(t[i], t[best]);
  }
}

TEST(SortRankingTest, SameOrderAsThePlainSelectionSortOverTablesFullOfTies) {
  // A fixed seed, and plain remainders instead of a library distribution, give the same tables on
  // every platform, so a failing round can be repeated.
  std::mt19937 rnd(20240305);
  const struct {
    const char* what;
    std::vector<int64_t> worths;  // drawn from, so that most entries tie with others
    bool exact;                   // the reference compares exactly (worths beyond a float's)
  } kinds[] = {
      {"new players", {2000, 2000, 2000, 0, 5, -20}, false},
      {"a float's edge", {16777216, -16777216, 16777215, 16777214, 1, 0}, false},
      {"wide", {}, false},
      {"beyond a float", {16777217, 16777218, 16777219, 16777220, 922337203685477, -33554433}, true},
  };
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.what);
    for (int round = 0; round < 300; ++round) {
      // From 0 to 69 players; with the fillers a table has 9 to 78 entries, so the case of no
      // players at all is drawn too.
      const int players = static_cast<int>(rnd() % 70);
      std::vector<RankEntry> table;
      for (int i = 0; i < players + 9; ++i) {
        int64_t w = 0;
        if (i >= players) {
          w = 0;  // the nine fillers
        } else if (kind.worths.empty()) {
          // Gives -16777216 to 16777216, both ends included: the span in which a float holds each
          // whole number, so the inexact reference is still right.
          w = static_cast<int64_t>(rnd() % 33554433) - 16777216;
          if (rnd() % 2 == 0) w %= 7;  // ties among the small ones
        } else {
          w = kind.worths[rnd() % kind.worths.size()];
        }
        // The index makes each name unique, so entries of equal worth can be told apart after
        // sorting.
        table.push_back({"E" + std::to_string(i), Currency::Whole(w)});
      }
      std::vector<RankEntry> expected = table;
      PlainSelectionSort(expected, kind.exact);
      SortRanking(table);
      // Stops here on a size mismatch, before the loop below indexes both tables with the same k.
      ASSERT_EQ(table.size(), expected.size());
      for (size_t k = 0; k < table.size(); ++k) {
        // Names are compared as well as worths because two different orders of tied entries have
        // identical worths.
        ASSERT_EQ(table[k].Name, expected[k].Name) << "rank " << k + 1 << " of " << table.size();
        ASSERT_EQ(table[k].Worth, expected[k].Worth);
      }
    }
  }
}

// Each test starts from a full set of game files, adds players as needed, runs BULLETIN and reads
// back what it wrote. The share price in these files is 2, which the expected worths rely on.
class BulletinTest : public DoorFixture {
 protected:
  void SetUp() override {
    DoorFixture::SetUp();
    WriteGameFiles();
  }
  // Kept apart from SetUp so that a test which spoils one of the files can restore the set. The
  // first two lines of sysop.cfg are the paths of the colour and the plain bulletin.
  void WriteGameFiles() {
    WriteFile("sysop.cfg", "color.bul\r\nmono.bul\r\nN\r\n3\r\n5\r\n15\r\n5\r\n0\r\n5\r\n5000\r\n");
    // The two blanks after WINNER and the fraction in 1234.6 are deliberate inputs: the colour
    // form drops the blanks, the plain form keeps them, and both show the amount rounded to
    // $1,235.
    WriteFile("brindlox.dat",
              "\"ACE\"\r\n5000\r\n\"01-02-2024\"\r\n\"WINNER  \"\r\n1234.6\r\n\"03-05-2024\"\r\n3\r\n");
    WriteFile("vorntot.old", "2\r\n");
  }
  // Records are numbered in the order of these calls, starting at 1. The file is closed again
  // before returning, so the test holds no handle on it while BULLETIN runs.
  void AddPlayer(std::string_view alias, double cash, std::string_view shares = "") {
    PlayerRecord p = NewPlayer("REAL " + std::string(alias), alias, "999", 5);
    p.Cash = Currency::FromDouble(cash);
    p.Tally[3] = std::string(shares);
    PlayerFile f;
    f.Open();
    f.Append(p);
    f.Close();
  }
  // A, B and D worth 5, 5 and 7 (D's cash 5 and one share at 2), and E in debt.
  void FourPlayers() {
    AddPlayer("A", 5);
    AddPlayer("B", 5);
    // The leading blanks are part of the test: the ranking and the bulletins are expected to show
    // the name from its first letter, padded on the right.
    AddPlayer("  D", 5, " 1");
    AddPlayer("E", -20);
  }
  // The last line gets its line end too, so comparing whole files also checks how they finish.
  static std::string Lines(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\r\n";
    return s;
  }
  // An absent file yields a visible marker, so it cannot pass for an empty one in a comparison.
  std::string Read(std::string_view name) { return ReadWholeFile(name).value_or("<missing>"); }
};

// The shorter rule is as long as the 27-character title it underlines.
const std::string kRule27(27, '\xC4'), kRule50(50, '\xC4');

// Four players and nine fillers make 13 lines. The zero-worth fillers sort between the players
// with money and the one in debt; E starts fourth and is swapped one place down by each filler in
// turn, ending last.
TEST_F(BulletinTest, RankingFileHoldsEveryPlayerAndNineFillersSorted) {
  FourPlayers();
  BULLETIN();
  std::vector<std::string> expected = {"\"" + Pad20("D") + "\",7", "\"" + Pad20("B") + "\",5",
                                       "\"" + Pad20("A") + "\",5"};
  for (int i = 0; i < 9; ++i) expected.push_back("\"" + Pad20("NOBODY") + "\",0");
  expected.push_back("\"" + Pad20("E") + "\",-20");
  EXPECT_EQ(Read("brindlox.bul"), Lines(expected));
}

// Rows are reached by cursor sequences, with rank k on row k + 5. The whole file is compared, so a
// change in the order of colour and position codes fails even if the screen would look the same.
TEST_F(BulletinTest, ColourBulletinLineByLineAndItsLocalCopy) {
  FourPlayers();
  BULLETIN();
  const std::string e = "\x1b";
  std::vector<std::string> expected = {
      e + "[40m" + e + "[2J",
      e + "[1H" + e + "[2H" + e + "[21C" + e + "[0;1;36mBrindloxs! Top Ten Players!",
      e + "[3H" + e + "[21C" + e + "[31m" + kRule27,
      e + "[4H" + e + "[16C" + e + "[36mPlayers Name" + e + "[6CCurrent Cash!",
      e + "[5H" + e + "[13C" + e + "[31m" + kRule50,
      e + "[6H" + e + "[10C" + e + "[36m1.] " + e + "[37m" + Pad20("D") + "  $7",
      e + "[7H" + e + "[10C" + e + "[36m2.] " + e + "[37m" + Pad20("B") + "  $5",
      e + "[8H" + e + "[10C" + e + "[36m3.] " + e + "[37m" + Pad20("A") + "  $5",
  };
  // Ranks 4 to 9 fall on rows 9 to 14. A worth of zero prints as a bare "$" with no digit.
  for (int k = 4; k <= 9; ++k) {
    expected.push_back(e + "[" + std::to_string(k + 5) + "H" + e + "[10C" + e + "[36m" +
                       std::to_string(k) + ".] " + e + "[37m" + Pad20("NOBODY") + "  $");
  }
  // Starts one column further left than the ranks above, so that the two-digit number keeps the
  // names aligned.
  expected.push_back(e + "[15H" + e + "[9C" + e + "[36m10.] " + e + "[37m" + Pad20("NOBODY") +
                     "  $");
  expected.push_back(e + "[16H");
  expected.push_back(e + "[17H" + e + "[9C" + e + "[36mHigh Score: $5,000 by ACE on 01-02-2024");
  expected.push_back(e + "[18H" + e + "[9C" + e + "[36mLast Month's: $1,235 by WINNER");
  expected.push_back(e + "[19H" + e + "[20H" + e + "[11C" + e + "[36mBulletin Updated On: " + e +
                     "[37m03-05-2024" + e + "[21H" + e + "[0m");
  EXPECT_EQ(Read("color.bul"), Lines(expected));
  EXPECT_EQ(Read("LOCAL.BUL"), Lines(expected));
}

// Names with control bytes (an alias edited in the player file, a high-score name in the score
// file) go into all three bulletins with a stand-in per byte: the plain one holds no ESC at all.
TEST_F(BulletinTest, ControlBytesInNamesReachNoBulletinRaw) {
  // The literal is split after \x9b because a hex escape takes in any hex digits that follow:
  // "\x9b1" would be read as one escape too large for a char.
  AddPlayer(std::string("\x1b[2J\x9b") + "1mX\a", 9);
  WriteFile("brindlox.dat", "\"\x1b]0;T\a\"\r\n5000\r\n\"01-02-2024\"\r\n\"W\x9b" "2J\"\r\n1\r\n"
                            "\"03-05-2024\"\r\n3\r\n");
  BULLETIN();
  const std::string colour = Read("color.bul"), plain = Read("mono.bul");
  // One "?" per control byte, so the name keeps its length and the padding still comes to 20. The
  // m typed in the alias appears as a capital.
  EXPECT_NE(colour.find("[37m" + Pad20("?[2J?1MX?") + "  $9"), std::string::npos) << colour;
  EXPECT_NE(colour.find("High Score: $5,000 by ?]0;T? on"), std::string::npos);
  EXPECT_NE(colour.find("Last Month's: $1 by W?2J"), std::string::npos);
  // The plain form uses no cursor or colour codes of its own, so a single ESC could have come only
  // from a name.
  EXPECT_EQ(plain.find('\x1b'), std::string::npos);
  // The colour form contains ESC legitimately, even ESC[2J on its first line, so the search is for
  // sequences that only the names could bring in, such as that clear followed directly by \x9b.
  for (const std::string& text : {colour, Read("LOCAL.BUL"), plain}) {
    EXPECT_EQ(text.find('\x9b'), std::string::npos);
    EXPECT_EQ(text.find('\a'), std::string::npos);
    EXPECT_EQ(text.find("\x1b]"), std::string::npos);
    EXPECT_EQ(text.find("\x1b[2J\x9b"), std::string::npos);
  }
}

TEST_F(BulletinTest, PlainBulletinLineByLine) {
  FourPlayers();
  BULLETIN();
  // Spaces take the place of the cursor moves. The empty first line matters to the test with both
  // paths empty, which recognises the plain form by it.
  std::vector<std::string> expected = {
      "",
      std::string(21, ' ') + "Brindloxs! Top Ten Players!",
      std::string(21, ' ') + kRule27,
      "                Players Name      Current Cash!",
      std::string(13, ' ') + kRule50,
      "          1.] " + Pad20("D") + "  $7",
      "          2.] " + Pad20("B") + "  $5",
      "          3.] " + Pad20("A") + "  $5",
  };
  for (int k = 4; k <= 9; ++k)
    expected.push_back("          " + std::to_string(k) + ".] " + Pad20("NOBODY") + "  $");
  expected.push_back("         10.] " + Pad20("NOBODY") + "  $");
  expected.push_back("");
  expected.push_back("           High Score: $5,000 by ACE on 01-02-2024");
  expected.push_back("           Last Month's: $1,235 by WINNER  ");  // as read
  expected.push_back("           Bulletin Updated On: 03-05-2024");
  expected.push_back("");
  EXPECT_EQ(Read("mono.bul"), Lines(expected));
}

// Empty path lines in sysop.cfg are not a way to switch a bulletin off: both forms are written to
// a file called NONE.
TEST_F(BulletinTest, BothPathsNoneMeanAFileNamedNone) {
  WriteFile("sysop.cfg", "\r\n\r\nN\r\n3\r\n5\r\n15\r\n5\r\n0\r\n5\r\n5000\r\n");
  AddPlayer("A", 5);
  BULLETIN();
  // The colour bulletin went there first and was overwritten by the plain one.
  std::string none = Read("NONE");
  // Tells which form was written last: the plain one begins with a line end, the colour one with
  // ESC[40m.
  EXPECT_EQ(none.substr(0, 2), "\r\n");
  EXPECT_NE(none.find("          1.] " + Pad20("A") + "  $5\r\n"), std::string::npos);
  EXPECT_EQ(Read("LOCAL.BUL").substr(0, 5), "\x1b[40m");
}

// With no players the table has just the nine fillers, so rank 10 has no entry behind it and shows
// a blank name instead of NOBODY. That blank is not added to the ranking file, which stays at
// nine.
TEST_F(BulletinTest, EmptyPlayerFileShowsTheFillersAndABlankTenthRank) {
  BULLETIN();
  std::string mono = Read("mono.bul");
  EXPECT_NE(mono.find("          9.] " + Pad20("NOBODY") + "  $\r\n"), std::string::npos);
  EXPECT_NE(mono.find("         10.] " + Pad20("") + "  $\r\n"), std::string::npos);
  EXPECT_EQ(ReadRanking("brindlox.bul").size(), 9u);
}

// 991 players and nine fillers make 1000 entries; 1000 players take the table to 1009, past that
// mark.
TEST_F(BulletinTest, RankingGrowsPastNineHundredNinetyOnePlayers) {
  PlayerFile f;
  f.Open();
  for (int i = 1; i <= 1000; ++i) {
    PlayerRecord p = NewPlayer("R", "P" + std::to_string(i), "999", 5);
    // Cash rises with the record number, so the sort has to turn the file order round completely:
    // P1000 comes first and P1, worth 1, sits just ahead of the fillers.
    p.Cash = Currency::Whole(i);
    f.Append(p);
  }
  f.Close();
  BULLETIN();
  std::vector<RankEntry> ranking = ReadRanking("brindlox.bul");
  ASSERT_EQ(ranking.size(), 1009u);
  EXPECT_EQ(ranking[0].Name, Pad20("P1000"));
  EXPECT_EQ(ranking[999].Name, Pad20("P1"));
  EXPECT_EQ(ranking[1008].Worth, Currency());
}

TEST_F(BulletinTest, RecordOfGarbageIsRankedAsItStands) {
  AddPlayer("A", 5);
  std::string junk(kPlayerRecordSize, '\0');
  // As 37 is odd, the pattern repeats only after 256 bytes, so the record's fields are filled with
  // a wide mix of values, control bytes among them.
  for (size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<char>((i * 37 + 11) & 0xff);
  // An alias with a quote, a comma, a line end and the end-of-file mark in it.
  junk.replace(50, 20, std::string("X\"Y,Z\r\nW\x1aV") + std::string(10, ' '));
  // Written through the raw record file, as PlayerFile would build the bytes from proper fields.
  // It becomes record 2, between A and C, to show that its neighbours are unharmed.
  RecordFile raw;
  raw.Open("brindlox.ply", kPlayerRecordSize);
  raw.Write(2, junk);
  raw.Close();
  AddPlayer("C", 3);
  BULLETIN();
  std::vector<RankEntry> ranking = ReadRanking("brindlox.bul");
  // Three records and nine fillers. A quote or line end passed through from the alias would break
  // the quoted line format and upset this count.
  ASSERT_EQ(ranking.size(), 12u);
  int found = 0;
  for (const RankEntry& e : ranking) {
    // The quote, both bytes of the line end and the end-of-file mark each turn into a blank, while
    // the comma stays, being inside quotes. Its rank is not checked, since its worth comes from
    // junk bytes.
    if (Trim(e.Name) == "X Y,Z  W V") ++found;
    if (e.Name == Pad20("A")) {
      EXPECT_EQ(e.Worth, Currency::Whole(5));
    }
    if (e.Name == Pad20("C")) {
      EXPECT_EQ(e.Worth, Currency::Whole(3));
    }
  }
  EXPECT_EQ(found, 1);
}

// Amounts are 64-bit counts of ten-thousandths. In the last case the cash is 10000 below the limit
// and one share at 2 adds 20000, so the sum no longer fits. A negative overflow is ranked first as
// well, not last.
TEST_F(BulletinTest, ARecordWhoseWorthOverflowsIsRankedFirstAndLoggedOnce) {
  const struct {
    const char* what;
    const char* shares;
    Currency cash;
  } cases[] = {
      {"shares of 1E30", "1E30", Currency::Whole(5)},
      {"shares of -1E30", "-1E30", Currency::Whole(5)},
      {"cash at the limit", " 1", Currency::FromRaw(INT64_MAX - 10000)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the records, ranking and log of the case before, so that the damaged player is record
    // 2 again and the log starts empty.
    DeleteFile("brindlox.ply");
    DeleteFile("brindlox.bul");
    DeleteFile("brindlox.log");
    AddPlayer("A", 5);
    PlayerRecord bad = NewPlayer("R", "BROKEN", "999", 5);
    bad.Tally[3] = c.shares;
    bad.Cash = c.cash;
    PlayerFile f;
    f.Open();
    f.Append(bad);
    f.Close();
    BULLETIN();
    // The second run over the same damaged record must add nothing to the log, which is compared
    // whole below.
    BULLETIN();
    std::vector<RankEntry> ranking = ReadRanking("brindlox.bul");
    ASSERT_EQ(ranking.size(), 11u);
    EXPECT_EQ(ranking[0].Name, Pad20("BROKEN"));
    EXPECT_EQ(ranking[0].Worth, Currency::FromRaw(INT64_MAX));
    EXPECT_EQ(ranking[1].Name, Pad20("A"));
    // INT64_MAX stands for 922,337,203,685,477.5807, which the bulletin rounds up to end in 478.
    // The ranking file keeps the full value, as the check on the worth read back shows.
    EXPECT_NE(Read("mono.bul").find("          1.] " + Pad20("BROKEN") + "  $922,337,203,685,478\r\n"),
              std::string::npos);
    EXPECT_EQ(Read("brindlox.log"),
              "03-05-2024 10:00:00 Player record 2 is damaged: its worth does not fit and is ranked "
              "as the largest amount.\r\n");
  }
  // A second damaged record is noted when it turns up; the first is not noted again.
  PlayerRecord other = NewPlayer("R", "ALSO BROKEN", "999", 5);
  // Builds on what the last case left: two records and one log line. This player is therefore
  // record 3 and its note the second line.
  other.Tally[3] = "1E300";
  PlayerFile f;
  f.Open();
  f.Append(other);
  f.Close();
  BULLETIN();
  std::vector<std::string> log = SplitLines(Read("brindlox.log"));
  ASSERT_EQ(log.size(), 2u);
  EXPECT_NE(log[1].find("Player record 3 is damaged"), std::string::npos);
}

TEST_F(BulletinTest, UnwritablePathOrMissingFilesAreRunTimeErrors) {
  const struct {
    const char* file;
    const char* content;
  } cases[] = {
      {"sysop.cfg", "nodir/color.bul\r\nmono.bul\r\n"},  // a directory that does not exist
      {"sysop.cfg", "adir\r\nmono.bul\r\n"},             // a directory in the file's place
      {"vorntot.old", nullptr},
      {"brindlox.dat", nullptr},
  };
  std::filesystem::create_directory("adir");
  for (const auto& c : cases) {
    // Restores the set on each pass, so that a case fails through its own bad file and not through
    // one spoiled earlier.
    WriteGameFiles();
    if (c.content != nullptr)
      WriteFile(c.file, c.content);
    else
      DeleteFile(c.file);
    // Caught by hand because the location inside the error is checked too. A normal return reaches
    // ADD_FAILURE and names the case.
    try {
      BULLETIN();
      ADD_FAILURE() << c.file << " " << (c.content ? c.content : "missing");
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.location, kBulletinLocation);
    }
  }
}

}  // namespace

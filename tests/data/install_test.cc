// Checks the installation in install/: every screen file the game shows, in the forms it shows
// it, keeps the rules of the display and leaves the cells the game prints into blank; the sample
// settings read back; the item list is sound and spread over the price bands.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "data/settings.h"
#include "data/values.h"
#include "platform/files.h"

namespace {

// Checks the files shipped with the game against the rules the game relies on. Screen files are
// replayed on a small terminal model in the way their table row names, and the resulting grid is
// compared with the cells that must stay blank. Settings files are read both through the program's
// own readers and as raw lines. The item list is parsed once per test and checked for names, price
// bands and mean price.
const std::string kInstall = std::string(BRINDLOX_SOURCE_DIR) + "/install/";

// Binary mode keeps the CR bytes that several tests look for. A missing file is recorded as a
// failure and gives an empty text, so callers that index into the result need their own check.
std::string Slurp(const std::string& name) {
  std::ifstream in(kInstall + name, std::ios::binary);
  EXPECT_TRUE(in.good()) << name << " is missing";
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool Exists(const std::string& name) { return std::ifstream(kInstall + name).good(); }

// Splits at LF and drops one CR before it. A final line without LF is kept, and a closing LF adds
// no empty line: "a", CR LF, CR LF, "b" gives "a", "" and "b".
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
    start = end + 1;
  }
  return out;
}

// A minimal terminal, independent of the game's own console model: it only knows what screen
// files use (SGR colours, cursor placing and moving, CR, LF) and records characters, not colours.
struct Terminal {
  // Index 0 of both rows and columns is padding, hence 26 strings of 81 characters, so that screen
  // positions can be used as they are.
  std::array<std::string, 26> rows;  // 1-based, 80 columns each
  int row = 1, col = 1, widest = 0;
  Terminal() { rows.fill(std::string(81, ' ')); }

  void Write(const std::string& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) {
      unsigned char c = bytes[i];
      if (c == 27 && i + 1 < bytes.size() && bytes[i + 1] == '[') {
        size_t j = i + 2;
        while (j < bytes.size() && (std::isdigit(static_cast<unsigned char>(bytes[j])) ||
                                    bytes[j] == ';'))
          ++j;
        // Protects the read of bytes[j] below. The assertion leaves Write alone, not the test that
        // called it.
        ASSERT_LT(j, bytes.size()) << "unfinished escape sequence";
        Csi(bytes[j], bytes.substr(i + 2, j - i - 2));
        // Stops on the final byte of the sequence; the loop's own increment then moves past it.
        i = j;
      } else if (c == '\r') {
        col = 1;
      } else if (c == '\n') {
        // LF moves down without touching the column, so a file sent raw needs its CR as well to
        // start at the left edge.
        ++row;
      } else {
        // The unsigned byte lets values from 128 up pass, and such a byte takes one column.
        ASSERT_GE(c, 32) << "control byte " << int(c) << " in a screen file";
        // Wrapping waits for the next character, so a line of exactly 80 columns stays on its row,
        // while an 81st character goes to column 1 of the next.
        if (col > 80) { col = 1; ++row; }
        // Characters outside rows 1 to 25 are dropped but still move the column.
        if (row >= 1 && row <= 25) rows[row][col] = static_cast<char>(c);
        widest = std::max(widest, col);
        ++col;
      }
    }
  }
  void Csi(char final, const std::string& params) {
    std::vector<int> n;
    std::stringstream s(params);
    // An empty parameter becomes 0, which arg then treats as missing: ";5" yields 0 and 5, so as a
    // position it means row 1, column 5.
    for (std::string p; std::getline(s, p, ';');) n.push_back(p.empty() ? 0 : std::stoi(p));
    // Missing and zero parameters both take the default, so a bare H goes to row 1, column 1 and a
    // bare C moves one column.
    auto arg = [&](size_t k, int def) { return k < n.size() && n[k] > 0 ? n[k] : def; };
    switch (final) {
      case 'H': case 'f': row = arg(0, 1); col = arg(1, 1); break;
      case 'A': row -= arg(0, 1); break;
      case 'B': row += arg(0, 1); break;
      case 'C': col += arg(0, 1); break;
      case 'D': col -= arg(0, 1); break;
      // Colours change nothing in the grid, so the sequence is accepted and ignored.
      case 'm': break;
      default: ADD_FAILURE() << "unexpected sequence ending in " << final;
    }
  }
  std::string Text(int r, int c, int width) const { return rows[r].substr(c, width); }
};

// The display's own test for a positioned screen: Esc "[" followed at once by A, B, C, D or S
// (in either case). A move with a count, such as Esc "[5C", does not count.
bool HasCursorMovement(const std::string& text) {
  // The bound leaves room for the two bytes read after the Esc.
  for (size_t i = 0; i + 2 < text.size(); ++i) {
    if (text[i] == 27 && text[i + 1] == '[' &&
        std::string("ABCDSabcds").find(text[i + 2]) != std::string::npos)
      return true;
  }
  return false;
}

// How the game shows a file.
enum class Shown {
  kLines,        // line by line, paged after 21 lines
  kPositioned,   // holds cursor movement, so sent as one piece with its line breaks removed
  kRaw,          // sent byte for byte
};

// Rows are inclusive and positions count from 1: {5, 7, 48, 15} covers columns 48 to 62 of rows 5,
// 6 and 7.
struct Blank { int row_from, row_to, col, width; };

struct ScreenCase {
  std::string number;
  // colour: kLines or kPositioned (vorn.NNN); plain: kLines or kRaw (vorna.NNN), or none.
  Shown colour;
  // Without a value, the test does not look for a vorna file at all.
  std::optional<Shown> plain;
  std::vector<Blank> cells;   // where the game prints its values
};

std::vector<Blank> StoreTableCells() {
  std::vector<Blank> cells;
  // Store n sits on row n + 1, so the twenty stores take rows 2 to 21.
  for (int store = 1; store <= 20; ++store) {
    cells.push_back({store + 1, store + 1, 26, 2});   // bad bargains
    cells.push_back({store + 1, store + 1, 30, 1});   // the chosen-store mark
  }
  return cells;
}

// Takes the first list by value, so the caller's list is not altered by the append.
std::vector<Blank> Join(std::vector<Blank> a, const std::vector<Blank>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const Blank kRow22{22, 22, 1, 80};

const std::vector<ScreenCase>& Screens() {
  // Built on the first call and kept, which makes the returned reference valid for the rest of the
  // run.
  static const std::vector<ScreenCase> screens = {
      {"001", Shown::kLines, std::nullopt,
       {{5, 7, 48, 15}, {9, 13, 48, 3}, {15, 15, 48, 20}, {16, 17, 48, 8}, {18, 18, 48, 5},
        {20, 20, 55, 6}, {21, 21, 1, 80}, kRow22}},
      {"002", Shown::kLines, std::nullopt, {{4, 8, 56, 4}, {10, 10, 56, 18}, {15, 16, 1, 80}}},
      {"004", Shown::kLines, Shown::kLines, {{20, 22, 1, 80}}},
      {"005", Shown::kLines, Shown::kLines, {{4, 4, 17, 20}, {15, 15, 1, 80}, {20, 20, 1, 80}}},
      {"006", Shown::kLines, Shown::kLines, {{9, 16, 1, 80}}},
      {"007", Shown::kLines, Shown::kLines,
       {{5, 9, 36, 3}, {5, 9, 48, 7}, {18, 18, 38, 43}, kRow22}},
      {"008", Shown::kLines, Shown::kLines, {{3, 6, 43, 4}, {20, 22, 1, 80}}},
      {"009", Shown::kLines, Shown::kLines,
       {{5, 5, 48, 15}, {7, 11, 48, 3}, {13, 13, 48, 20}, {14, 16, 48, 5}, {18, 22, 1, 80}}},
      {"010", Shown::kPositioned, Shown::kRaw,
       Join(StoreTableCells(), {{5, 21, 34, 47}, {3, 3, 72, 3}})},
      {"011", Shown::kLines, std::nullopt, {{8, 8, 15, 6}, {14, 14, 74, 3}, {15, 15, 70, 7},
                                           kRow22}},
      {"012", Shown::kLines, Shown::kLines, {{8, 13, 1, 80}, {20, 21, 1, 80}}},
      {"013", Shown::kLines, Shown::kLines, {{13, 13, 39, 3}, {15, 22, 1, 80}}},
      {"014", Shown::kPositioned, Shown::kRaw, Join(StoreTableCells(), {{2, 7, 35, 46}})},
      {"015", Shown::kLines, Shown::kLines, {{3, 6, 31, 33}, {15, 15, 30, 51}}},
      {"016", Shown::kLines, Shown::kLines, {}},
      {"017", Shown::kLines, Shown::kLines, {{7, 9, 41, 6}, {17, 17, 1, 80}}},
      {"018", Shown::kLines, Shown::kLines, {}},
      {"019", Shown::kLines, Shown::kLines, {}},
      {"020", Shown::kLines, Shown::kLines, {{9, 9, 36, 12}}},
      {"021", Shown::kLines, Shown::kLines,
       {{3, 4, 15, 52}, {7, 10, 39, 19}, {20, 22, 1, 80}}},
      {"022", Shown::kLines, Shown::kLines, {}},
      {"023", Shown::kRaw, std::nullopt, {{7, 7, 11, 25}}},
      {"024", Shown::kLines, Shown::kLines, {{13, 13, 58, 12}}},
      {"025", Shown::kLines, Shown::kLines, {}},
  };
  return screens;
}

// Puts a file on a fresh screen the way the door shows it and checks the display rules.
Terminal Show(const std::string& name, Shown how, bool plain) {
  std::string text = Slurp(name);
  std::vector<std::string> lines = Lines(text);
  Terminal t;
  if (plain) {
    // Esc is not in the permitted set, so a plain file holding any escape sequence fails here.
    size_t bad = text.find_first_not_of(
        "\r\n !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"
        "abcdefghijklmnopqrstuvwxyz{|}~");
    // The message is evaluated on failure alone, so text[bad] is not read when bad is npos.
    EXPECT_EQ(bad, std::string::npos) << name << ": byte " << int(uint8_t(text[bad]))
                                      << " in a plain file";
  }
  switch (how) {
    case Shown::kLines:
      EXPECT_LE(lines.size(), 20u) << name << ": the display pauses after 21 lines";
      EXPECT_FALSE(HasCursorMovement(text)) << name << " would be sent as one piece";
      for (size_t i = 0; i < lines.size(); ++i) {
        // Each line runs twice: alone on a fresh terminal, to see that it stays on its row, and
        // then on the full screen. An 81-character line wraps to row 2 of the fresh terminal and
        // fails the row check.
        Terminal one;
        one.Write(lines[i]);
        EXPECT_LE(one.widest, 80) << name << " line " << i + 1;
        EXPECT_EQ(one.row, 1) << name << " line " << i + 1 << " leaves its row";
        // Lines has removed the line breaks, so the row must be set by hand; the third line goes
        // to row 3.
        t.row = static_cast<int>(i) + 1;
        t.col = 1;
        t.Write(lines[i]);
      }
      break;
    case Shown::kPositioned: {
      EXPECT_TRUE(HasCursorMovement(text)) << name << " would be shown line by line";
      std::string joined;
      for (const std::string& line : lines) {
        // The pieces are joined without line breaks, so a line that did not begin by placing the
        // cursor would carry on where the one before it ended.
        EXPECT_EQ(line.rfind("\x1b[", 0), 0u) << name << ": a line that does not place itself";
        // Skips Esc and "[" and then the digits and semicolons; the next byte must be the H that
        // sets the position.
        size_t h = line.find_first_not_of("0123456789;", 2);
        EXPECT_TRUE(h != std::string::npos && line[h] == 'H')
            << name << ": a line that does not place itself: " << line.substr(0, 12);
        joined += line;
      }
      t.Write(joined);
      EXPECT_LE(t.widest, 80) << name;
      break;
    }
    case Shown::kRaw:
      // Here the line breaks do reach the terminal, so its CR and LF handling decides where the
      // rows fall.
      t.Write(text);
      EXPECT_LE(t.widest, 80) << name;
      break;
  }
  // Holds for all three ways of showing: rows 23 to 25 must still be blank afterwards.
  for (int r = 23; r <= 25; ++r)
    EXPECT_EQ(t.Text(r, 1, 80), std::string(80, ' ')) << name << " draws on row " << r;
  return t;
}

// Expects spaces across the full width of each row of a range, so one stray character fails and is
// reported with its row and column.
void ExpectBlankCells(const std::string& name, const Terminal& t, const std::vector<Blank>& cells) {
  for (const Blank& b : cells)
    for (int r = b.row_from; r <= b.row_to; ++r)
      EXPECT_EQ(t.Text(r, b.col, b.width), std::string(b.width, ' '))
          << name << ": row " << r << " from column " << b.col << " must be left blank";
}

TEST(InstallScreens, EveryScreenKeepsTheDisplayRulesAndLeavesItsCellsBlank) {
  for (const ScreenCase& s : Screens()) {
    SCOPED_TRACE("screen " + s.number);
    // A missing file ends the test here, before Show would go on with an empty text.
    ASSERT_TRUE(Exists("vorn." + s.number)) << "vorn." << s.number;
    ExpectBlankCells("vorn." + s.number, Show("vorn." + s.number, s.colour, false), s.cells);
    if (s.plain) {
      ASSERT_TRUE(Exists("vorna." + s.number)) << "vorna." << s.number;
      ExpectBlankCells("vorna." + s.number, Show("vorna." + s.number, *s.plain, true), s.cells);
    }
  }
}

TEST(InstallScreens, TitleLeadersRunUpToTheCounts) {
  // The entries left are printed at row 14, column 74, the game starts at row 15, column 70.
  const Terminal t = Show("vorn.011", Shown::kLines, false);
  const std::string dot(1, '\xfa');  // CP437 middle dot
  const struct {
    int row, count_col;
  } rows[] = {{14, 74}, {15, 70}};
  for (const auto& r : rows) {
    SCOPED_TRACE("row " + std::to_string(r.row));
    EXPECT_EQ(t.Text(r.row, 53, 1), " ");  // one blank after the label
    for (int c = 54; c < r.count_col; ++c) EXPECT_EQ(t.Text(r.row, c, 1), dot) << "column " << c;
    EXPECT_EQ(t.Text(r.row, r.count_col, 3), "   ");
  }
}

TEST(InstallScreens, MainMenuCarriesMessageMenuWhereTheGameOverprintsIt) {
  Terminal t = Show("vorn.001", Shown::kLines, false);
  // The twelve letters must fill columns 12 to 23 exactly, since the game prints over them at a
  // fixed place.
  EXPECT_EQ(t.Text(15, 12, 12), "Message Menu");
  // The plain form of the mark is two characters longer; nothing may stick out behind it.
  EXPECT_EQ(t.Text(15, 24, 2), "  ");
}

TEST(InstallScreens, MainMenuOffersEveryKey) {
  Terminal t = Show("vorn.001", Shown::kLines, false);
  std::string screen;
  // Stops at row 20 because the cell table keeps rows 21 and 22 of this screen blank.
  for (int r = 1; r <= 20; ++r) screen += t.Text(r, 1, 80);
  for (char key : std::string("GJEAMSWFBDVLHCRQ"))
    EXPECT_NE(screen.find(std::string("[") + key + "]"), std::string::npos) << key;
}

TEST(InstallTexts, HelpIsPlainTextOfPagesThatFitTheScreen) {
  std::string help = Slurp("brindlox.hlp");
  // Reading the bytes as unsigned makes values above 127 fail as too large instead of turning
  // negative.
  for (unsigned char c : help) ASSERT_TRUE((c >= 32 && c < 127) || c == '\r' || c == '\n');
  std::vector<std::string> lines = Lines(help);
  // More than 21 lines means that the help really does run over a page.
  EXPECT_GT(lines.size(), 21u);
  for (const std::string& line : lines) EXPECT_LE(line.size(), 80u) << line;
  EXPECT_EQ(help.find("\n"), help.find("\r\n") + 1) << "lines end with CR LF";
}

TEST(InstallTexts, RipResetIsPresent) {
  // Searching backwards from position 0 can match at the very start only, which makes this a
  // prefix test.
  EXPECT_EQ(Slurp("clearit.rip").rfind("!|*", 0), 0u);
}

// Every sample settings file is CR LF throughout.
TEST(InstallTexts, SampleSettingsUseCrLf) {
  for (const char* name : {"sysop.cfg", "brindlox.cfg", "makeup.dat"}) {
    std::string text = Slurp(name);
    // Must stop on an empty file, because size() - 2 below would wrap round to a huge position.
    ASSERT_FALSE(text.empty()) << name;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\n') {
        // The test on i comes first, so an LF as the very first byte fails without reading in
        // front of the text.
        ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << name << " byte " << i;
      }
    }
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n") << name;
  }
}

TEST(InstallTexts, SysopSettingsHoldTheRecommendedValuesAndTheNotes) {
  SysopSettings s = ReadSysopSettings(kInstall + "sysop.cfg");
  EXPECT_EQ(s.MonthlyReset, "N");
  EXPECT_GT(s.PlaysPerDay, 0);
  // These ranges repeat the advice printed by the settings dialogue in vornutil_config.cc, so a
  // change there should be matched here: 3 to 8 searches, 10 to 20 helpers, 5 to 8 attacks.
  EXPECT_TRUE(s.HelperSearchesPerDay >= 3 && s.HelperSearchesPerDay <= 8);
  EXPECT_TRUE(s.MaxHelpers >= 10 && s.MaxHelpers <= 20);
  EXPECT_TRUE(s.AttacksPerDay >= 5 && s.AttacksPerDay <= 8);
  EXPECT_TRUE(s.BankInterest >= 5 && s.BankInterest <= 10);
  EXPECT_TRUE(s.LockOutAfter >= 5 && s.LockOutAfter <= 10);
  EXPECT_EQ(s.MaxShares, Currency::Whole(5000));
  std::vector<std::string> lines = Lines(Slurp("sysop.cfg"));
  // Ten values, one empty line and fourteen lines of notes. The assertion stops the test before
  // the fixed indexes below, which go up to 24.
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(lines[10], "");
  EXPECT_EQ(lines[11], "LINE 1: Color bulletin PATH and FILENAME or NONE. If you select NONE");
  EXPECT_EQ(lines[15], "LINE 3: Y-Reset at end of month N-Let the game continue!");
  EXPECT_EQ(lines[24], "         Brindlox stock exchange.");
}

TEST(InstallTexts, DoorConfigAndBankLimit) {
  std::vector<std::string> door = Lines(Slurp("brindlox.cfg"));
  // One line for each of the four values of the door configuration, with the drop file first.
  ASSERT_EQ(door.size(), 4u);
  // Compares the last nine characters, the length of "/DOOR.SYS", in upper case so that the
  // spelling of the path does not matter.
  EXPECT_EQ(Upper(door[0]).substr(door[0].size() - 9), "/DOOR.SYS");
  EXPECT_EQ(ReadMaxBanked(kInstall + "makeup.dat"), Currency::Whole(999));
}

// ---- the item list ----------------------------------------------------------------------------

struct ListedItem { std::string name; double price; };

// Parses lines of the form name, bar, price, skipping blank lines and those that start with #. A
// line "LAMP | 12.50" gives the name LAMP and the price 12.5.
std::vector<ListedItem> ItemList() {
  std::vector<ListedItem> items;
  for (const std::string& raw : Lines(Slurp("items.txt"))) {
    std::string line = Trim(raw);
    if (line.empty() || line[0] == '#') continue;
    size_t bar = line.find('|');
    EXPECT_NE(bar, std::string::npos) << line;
    // The failure is already recorded; skipping the line keeps bar + 1 from wrapping to 0, which
    // would hand the name to stod.
    if (bar == std::string::npos) continue;
    items.push_back({Trim(line.substr(0, bar)), std::stod(line.substr(bar + 1))});
  }
  return items;
}

TEST(InstallItems, NamesAreSoundForTheGame) {
  std::vector<ListedItem> items = ItemList();
  EXPECT_GE(items.size(), 400u);
  std::set<std::string> seen;
  for (const ListedItem& it : items) {
    // The insertion reports false for a name already in the set, which is how duplicates show up.
    EXPECT_TRUE(seen.insert(it.name).second) << "duplicate " << it.name;
    EXPECT_EQ(it.name, Upper(it.name));
    EXPECT_LE(it.name.size(), 30u) << it.name;
    EXPECT_GT(it.price, 0) << it.name;
    // Names the game treats specially: books are valued by 100 and kept by a dump, CURSED
    // items are refused by the stores, EMPTY marks a free slot.
    EXPECT_EQ(it.name.find("BOOK OF"), std::string::npos) << it.name;
    // A prefix test, unlike the search for BOOK OF, which refuses those words anywhere in the
    // name.
    EXPECT_NE(it.name.rfind("CURSED", 0), 0u) << it.name;
    EXPECT_NE(it.name, "EMPTY");
    EXPECT_NE(it.name, "BRINDLOX DOGS BONE");
  }
}

TEST(InstallItems, PricesSpreadOverTheBandsAndKeepAQuietDayNearTwentyOne) {
  std::vector<ListedItem> items = ItemList();
  // Both the shares and the mean divide by the number of items.
  ASSERT_FALSE(items.empty());
  // The same limits as the evaluator's bands, with the upper limit inside its band: 50 stays in
  // band 0 and 2500 in band 5, while 2500.01 reaches band 6.
  const double limits[] = {50, 100, 250, 500, 1000, 2500};
  int bands[7] = {};
  double sum = 0;
  for (const ListedItem& it : items) {
    int b = 0;
    while (b < 6 && it.price > limits[b]) ++b;
    ++bands[b];
    sum += it.price;
  }
  for (int b = 0; b < 7; ++b) {
    // The cast-free product is a double because of 100.0, so a band with 3 of 400 items gives 0.75
    // and fails the lower limit.
    double share = 100.0 * bands[b] / items.size();
    EXPECT_GE(share, 1.0) << "band " << b + 1;
    EXPECT_LE(share, 60.0) << "band " << b + 1;
  }
  double mean = sum / items.size();
  // Allows a mean from 220 to 250; the last check is tighter. A mean of 235 gives 90 * 235 / 1000
  // = 21.15, which rounds down to 21, and that result holds from about 233.34 up to just under
  // 244.44.
  EXPECT_NEAR(mean, 235, 15);
  // A day with nothing scrounged makes the price from 90 drawn prices, in thousandths.
  EXPECT_EQ(std::floor(90 * mean / 1000), 21);
}

}  // namespace

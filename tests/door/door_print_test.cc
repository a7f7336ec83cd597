// DoorPrint renderings byte by byte, DoorColourStrings, DoorNewLine, DoorCls and DoorClearEol.
#include <string>
#include <vector>

#include "door_fixture.h"

namespace {

// The escape byte is kept as a string of its own, so the expected texts are built by joining. A
// hex escape in a literal takes in every hex digit that follows it, and the join ends it here.
const std::string E = "\x1b";
const std::string R = E + "[0m";  // the reset sequence

// Adds nothing to DoorFixture; it only groups these tests. They compare the caller's bytes,
// collected in port.sent, and the sysop's screen, held in the console's model.
class DoorPrintTest : public DoorFixture {};

// One DoorPrint call and its result. The rows fill the fields by position, so a field added or
// moved here means changing each row.
struct PrintCase {
  const char* name;
  std::string text;
  // Blink, centre and codes are 0 or 1 and become bools at the call. A caseMode of 1 gives upper
  // case, -1 lower case and 0 leaves the text as it is.
  int fg, bg, blink, row, col, centre, caseMode, codes;
  std::string expected;  // what an ANSI colour caller receives
  // The tracked column after the print: the start plus the characters shown, codes not counted,
  // and no more than 80. The "Loading" row shows 13 + 11 + 1 = 25 characters from column 1 and
  // ends at 26.
  int colAfter;
};

TEST_F(DoorPrintTest, RenderingsForAnAnsiColourCaller) {
  // Text between a pair of codes takes the code's colour. Each segment closes with a reset, and
  // the base colour is sent again after the pair even when no text follows; a pair inside another
  // also returns to the base colour, not to the outer one. A % before the opening code makes the
  // segment blink and a * makes it dark, while the closing code stands alone. Blink takes the
  // place of the bright attribute, so a bright blinking colour needs two sequences: colour 12
  // sends 1;31;40 and then 5;31;40.
  const std::vector<PrintCase> cases = {
      {"plain text", "Hi", 14, 0, 0, 5, 10, 0, 0, 1, E + "[5;10f" + E + "[1;33;40mHi" + R, 12},
      {"background argument", "x", 15, 4, 0, 2, 3, 0, 0, 0, E + "[2;3f" + E + "[1;37;41mx" + R, 4},
      {"background out of range", "x", 1, 9, 0, 2, 3, 0, 0, 0, E + "[2;3f" + E + "[0;34;40mx" + R, 4},
      {"colour out of range", "x", 20, 0, 0, 1, 1, 0, 0, 0, E + "[1;1f" + E + "[1;37;40mx" + R, 2},
      {"blink, dark colour", "X", 4, 0, 1, 1, 1, 0, 0, 0, E + "[1;1f" + E + "[5;31;40mX" + R, 2},
      {"blink, bright colour doubles", "X", 12, 0, 1, 1, 1, 0, 0, 0,
       E + "[1;1f" + E + "[1;31;40m" + E + "[5;31;40mX" + R, 2},
      {"blinking segment", " Loading.....%{Please Wait{ ", 11, 0, 0, 12, 1, 0, 0, 1,
       E + "[12;1f" + E + "[1;36;40m Loading....." + R + E + "[1;33;40m" + E + "[5;33;40m" +
           "Please Wait" + R + E + "[1;36;40m " + R,
       26},
      {"percent after a number", "50%` chance to hit `", 15, 0, 0, 3, 1, 0, 0, 1,
       E + "[3;1f" + E + "[1;37;40m50" + R + E + "[1;32;40m" + E + "[5;32;40m chance to hit " +
           R + E + "[1;37;40m" + R,
       18},
      {"nested pairs return to the base colour", "@x^y^z@", 7, 0, 0, 1, 1, 0, 0, 1,
       E + "[1;1f" + E + "[0;37;40m" + R + E + "[1;36;40mx" + R + E + "[1;31;40my" + R + E +
           "[0;37;40mz" + R + E + "[0;37;40m" + R,
       4},
      {"unpaired code stays", "a@b", 15, 0, 0, 1, 1, 0, 0, 1, E + "[1;1f" + E + "[1;37;40ma@b" + R, 4},
      {"dark modifier", "*@dk@", 15, 0, 0, 1, 1, 0, 0, 1,
       E + "[1;1f" + E + "[1;37;40m" + R + E + "[0;36;40mdk" + R + E + "[1;37;40m" + R, 3},
      {"dark and blink, %* order", "%*{b{", 7, 0, 0, 1, 1, 0, 0, 1,
       E + "[1;1f" + E + "[0;37;40m" + R + E + "[5;33;40mb" + R + E + "[0;37;40m" + R, 2},
      {"dark and blink, *% order", "*%|m|", 7, 0, 0, 1, 1, 0, 0, 1,
       E + "[1;1f" + E + "[0;37;40m" + R + E + "[5;35;40mm" + R + E + "[0;37;40m" + R, 2},
      {"whole text blinking: the rest blinks too", "a^b^c", 2, 0, 1, 1, 1, 0, 0, 1,
       E + "[1;1f" + E + "[5;32;40ma" + R + E + "[1;31;40mb" + R + E + "[5;32;40mc" + R, 4},
      {"codes off", "a^b^c", 15, 0, 0, 1, 1, 0, 0, 0, E + "[1;1f" + E + "[1;37;40ma^b^c" + R, 6},
      {"every code's colour", "~1~}2}", 0, 0, 0, 1, 1, 0, 0, 1,
       E + "[1;1f" + E + "[0;30;40m" + R + E + "[1;34;40m1" + R + E + "[0;30;40m" + R + E +
           "[1;37;40m2" + R + E + "[0;30;40m" + R,
       3},
      {"upper case", "aBc", 15, 0, 0, 1, 1, 0, 1, 0, E + "[1;1f" + E + "[1;37;40mABC" + R, 4},
      {"lower case", "aBc", 15, 0, 0, 1, 1, 0, -1, 0, E + "[1;1f" + E + "[1;37;40mabc" + R, 4},
      {"rows above 23, columns above 80", "x", 15, 0, 0, 30, 95, 0, 0, 0,
       E + "[23;80f" + E + "[1;37;40mx" + R, 80},
      {"centred by the plain length", "^ab^", 15, 0, 0, 4, 70, 1, 0, 1,
       E + "[4;39f" + E + "[1;37;40m" + R + E + "[1;31;40mab" + R + E + "[1;37;40m" + R, 41},
  };
  for (const PrintCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The port keeps adding to what was sent, so without this the exact comparison would also see
    // the rows before.
    port.ClearSent();
    DoorPrint(c.text, {.fg = c.fg,
                       .bg = c.bg,
                       .blink = c.blink != 0,
                       .row = c.row,
                       .col = c.col,
                       .centre = c.centre != 0,
                       .caseMode = static_cast<CaseMode>(c.caseMode),
                       .colourCodes = c.codes != 0});
    EXPECT_EQ(port.sent, c.expected);
    EXPECT_EQ(Door().CursorCol, c.colAfter);
  }
}

// The codes are taken out of the text even when no colour can be sent. With ANSI on and colour off
// one closing reset still goes out; without ANSI the colour setting makes no difference.
TEST_F(DoorPrintTest, RenderingsWithoutColourOrWithoutAnsi) {
  struct Case {
    const char* name;
    int ansi, colour;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"ANSI, colour off: positioned, no colours", -1, 0, E + "[3;4f" + "ab chance" + R},
      {"plain caller: the text alone", 0, 0, "ab chance"},
      {"plain caller who asked for colour", 0, -1, "ab chance"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    port.ClearSent();
    // Here -1 means on and 0 off. Each row sets both, because the door's state carries over from
    // one row to the next.
    Door().AnsiMode = c.ansi;
    Door().ColourMode = c.colour;
    DoorPrint("a^b^%` chance`",
              {.fg = kGreen, .blink = true, .row = 3, .col = 4, .colourCodes = true});
    EXPECT_EQ(port.sent, c.expected);
  }
}

// ANSI numbers its colours with the red and blue bits exchanged, so blue 1 becomes 4 (44m), cyan 3
// becomes 6 (46m) and 6 becomes 3 (33). Foregrounds 8 to 15 use the same digits with a leading 1
// for bright. A foreground out of range becomes bright white, a background out of range black.
TEST_F(DoorPrintTest, ColourStringsTable) {
  struct Case {
    int fg, bg;
    // Neither piece is a sequence alone: the first ends in a semicolon and the second brings the
    // closing m.
    const char *fgPiece, *bgPiece;
  };
  const std::vector<Case> cases = {
      {0, 0, "\x1b[0;30;", "40m"}, {6, 7, "\x1b[0;33;", "47m"}, {8, 1, "\x1b[1;30;", "44m"},
      {13, 5, "\x1b[1;35;", "45m"}, {15, 3, "\x1b[1;37;", "46m"}, {-1, -1, "\x1b[1;37;", "40m"},
      {16, 8, "\x1b[1;37;", "40m"},
  };
  for (const Case& c : cases) {
    std::string f, b;
    DoorColourStrings(c.fg, c.bg, f, b);
    EXPECT_EQ(f, c.fgPiece) << c.fg;
    EXPECT_EQ(b, c.bgPiece) << c.bg;
  }
  Door().ColourMode = 0;
  std::string f, b;
  // With colour off the arguments no longer count: red on green, which would give 31 and 42, comes
  // out as bright white on black.
  DoorColourStrings(4, 2, f, b);
  EXPECT_EQ(f + b, "\x1b[1;37;40m");
}

// The column is half of what the text leaves of the 80, but at least 1: 10 characters leave 70 and
// start at column 35. At 81 characters the column passed in, 7, is used.
TEST_F(DoorPrintTest, CentringEdges) {
  struct Case {
    size_t length;
    int col;
  };
  // 80 characters have no gap; 79 and 78 a gap too small to halve; 81 are never centred.
  for (const Case& c : std::vector<Case>{{0, 40}, {10, 35}, {78, 1}, {79, 1}, {80, 1}, {81, 7}}) {
    DoorPrint(std::string(c.length, 'x'), {.row = 2, .col = 7, .centre = true});
    // Escape, bracket, row digit, semicolon and the final f make 5 characters, plus the digits of
    // the column. Taking in the f keeps column 1 from matching column 10 or more.
    EXPECT_EQ(port.sent.substr(0, 5 + std::to_string(c.col).size()),
              E + "[2;" + std::to_string(c.col) + "f")
        << c.length;
    port.ClearSent();
  }
}

TEST_F(DoorPrintTest, TrackedCursorAndPlainCaller) {
  UsePlainCaller();
  // Row and column only move the tracked and local cursor: the plain caller's text follows on.
  DoorPrint("abc", {.row = 10, .col = 20});
  // With no row or column given, the text starts at the tracked cursor: column 20 plus the 3
  // letters of "abc" is 23.
  DoorPrint("de");
  EXPECT_EQ(TakeSent(), "abcde");
  EXPECT_EQ(Door().CursorRow, 10);
  EXPECT_EQ(Door().CursorCol, 25);
  EXPECT_EQ(console.Model().At(10, 20).ch, 'a');
  EXPECT_EQ(console.Model().At(10, 23).ch, 'd');
  // The column never passes 80.
  DoorPrint(std::string(70, 'z'));
  // Counted on, the column would be 25 + 70 = 95.
  EXPECT_EQ(Door().CursorCol, 80);
}

TEST_F(DoorPrintTest, BellGoesOnlyToTheCaller) {
  DoorPrint("b", {.beep = true, .row = 1, .col = 1});
  // The bell comes after the closing reset, outside the coloured text.
  EXPECT_EQ(TakeSent(), E + "[1;1f" + E + "[1;37;40mb" + R + "\a");
  EXPECT_EQ(console.raw_written.find('\a'), std::string::npos);
}

// A control byte in a text from the files (an item name edited to hold ESC) reaches neither
// screen; a CP437 letter of 128-159 (an accented letter typed into the item tool) stays a letter.
TEST_F(DoorPrintTest, ControlBytesStopButCp437LettersStay) {
  DoorPrint("caf\x82 \x1b[2J\x07\x7f", {.row = 1, .col = 1});
  // Each control byte becomes one question mark, so the columns after it do not shift. With its
  // escape byte gone, the clear-screen sequence is left as the plain text "[2J".
  EXPECT_EQ(TakeSent(), E + "[1;1f" + E + "[1;37;40mcaf\x82 ?[2J??" + R);
  EXPECT_EQ(console.Model().At(1, 4).ch, 0x82);
  EXPECT_EQ(console.Model().At(1, 6).ch, '?');
}

TEST_F(DoorPrintTest, LocalScreenShowsTheSameColours) {
  DoorPrint("a^b^", {.fg = kYellow, .bg = kBlue, .row = 4, .col = 6, .colourCodes = true});
  const ScreenModel& m = console.Model();
  EXPECT_EQ(m.At(4, 6).ch, 'a');
  // The attribute byte holds the background in its high four bits and the foreground in the low
  // four: 1 * 16 + 14 is 0x1E. The code pair changes only the foreground, so the next letter keeps
  // the blue.
  EXPECT_EQ(m.At(4, 6).attr, 0x1E);  // yellow on blue
  EXPECT_EQ(m.At(4, 7).ch, 'b');
  EXPECT_EQ(m.At(4, 7).attr, 0x1C);  // light red on blue
}

// The two destinations are decided separately. LocalOnly silences the caller's side, while the
// local screen needs both LocalDisplay and SysopConsole.
TEST_F(DoorPrintTest, WhereOutputGoes) {
  struct Case {
    const char* name;
    int localOnly, localDisplay;
    bool sysopConsole, toCaller, toLocal;
  };
  const std::vector<Case> cases = {
      {"caller and sysop screen", 0, -1, true, true, true},
      {"sysop blanked the local screen", 0, 0, true, true, false},
      {"no local screen apart from the caller's channel", 0, -1, false, true, false},
      {"caller lost", 1, -1, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    port.ClearSent();
    console.raw_written.clear();
    Door().LocalOnly = c.localOnly;
    Door().LocalDisplay = c.localDisplay;
    Door().SysopConsole = c.sysopConsole;
    DoorPrint("q", {.row = 1, .col = 1});
    EXPECT_EQ(!port.sent.empty(), c.toCaller);
    EXPECT_EQ(console.raw_written.find('q') != std::string::npos, c.toLocal);
  }
}

// The flag overrides colourCodes for one print, which then sets it back to 0. The same call made
// again therefore parses the codes.
TEST_F(DoorPrintTest, NoCodeParseLastsOnePrint) {
  Door().NoCodeParse = 1;
  DoorPrint("^x^", {.row = 1, .col = 1, .colourCodes = true});
  EXPECT_EQ(TakeSent(), E + "[1;1f" + E + "[1;37;40m^x^" + R);
  EXPECT_EQ(Door().NoCodeParse, 0);
  DoorPrint("^x^", {.row = 1, .col = 1, .colourCodes = true});
  EXPECT_EQ(TakeSent(), E + "[1;1f" + E + "[1;37;40m" + R + E + "[1;31;40mx" + R + E +
                            "[1;37;40m" + R);
}

// Above row 23 each new line sends one line break and moves down a row. On row 23 it sends two and
// the row stays, so three from row 22 send 1 + 2 + 2 = 5. A DoorKey holding just a carriage return
// drops the extra one.
TEST_F(DoorPrintTest, NewLineAtTheBottomScrollsTheCallerTwice) {
  struct Case {
    const char* name;
    int row, count;
    std::string key;
    std::string expected;
    int rowAfter;
  };
  const std::string crlf = "\r\n";
  const std::vector<Case> cases = {
      {"row 21", 21, 1, "", crlf, 22},
      {"row 22 reaches 23", 22, 1, "", crlf, 23},
      {"row 23 stays, extra line", 23, 1, "", crlf + crlf, 23},
      {"three from row 22", 22, 3, "", crlf + crlf + crlf + crlf + crlf, 23},
      {"DoorKey a lone carriage return", 23, 1, "\r", crlf, 23},
      {"count 0", 5, 0, "", "", 5},
      {"negative count", 5, -2, "", "", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    port.ClearSent();
    Door().CursorRow = c.row;
    Door().CursorCol = 9;
    Door().DoorKey = c.key;
    DoorNewLine(c.count);
    EXPECT_EQ(port.sent, c.expected);
    EXPECT_EQ(Door().CursorRow, c.rowAfter);
    // A count below 1 leaves the column alone as well as the row.
    EXPECT_EQ(Door().CursorCol, c.count >= 1 ? 1 : 9);
  }
}

// The rows fit the remainder after division by 8: 12 and 20 leave 4, red (41), 31 leaves 7 (47)
// and 40 leaves 0. DoorPrint differs here, as it turns a background out of range into black.
TEST_F(DoorPrintTest, ClsFoldsTheBackground) {
  struct Case {
    int bg;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {0, E + "[1;37;40m" + E + "[2J" + E + "[H"},  {12, E + "[1;37;41m" + E + "[2J" + E + "[H"},
      {20, E + "[1;37;41m" + E + "[2J" + E + "[H"}, {31, E + "[1;37;47m" + E + "[2J" + E + "[H"},
      {40, E + "[1;37;40m" + E + "[2J" + E + "[H"},
  };
  for (const Case& c : cases) {
    port.ClearSent();
    // Starts away from the top left corner, so that the checks for row 1 and column 1 show a real
    // move.
    Door().CursorRow = 7;
    Door().CursorCol = 7;
    DoorCls(c.bg);
    EXPECT_EQ(port.sent, c.expected) << c.bg;
    EXPECT_EQ(Door().CursorRow, 1);
    EXPECT_EQ(Door().CursorCol, 1);
  }
  UsePlainCaller();
  port.ClearSent();
  DoorCls(3);
  // A form feed stands in for the escape sequences, and the background is not sent.
  EXPECT_EQ(port.sent, "\f");
}

TEST_F(DoorPrintTest, ClsClearsTheLocalScreen) {
  DoorPrint("junk", {.row = 5, .col = 5});
  DoorCls(1);
  EXPECT_EQ(console.Model().RowText(5), std::string(80, ' '));
  // The cleared cells take the new background too: 1 * 16 + 15 is bright white on blue.
  EXPECT_EQ(console.Model().At(5, 5).attr, 0x1F);
}

TEST_F(DoorPrintTest, ClearEol) {
  // Fills the whole row, so the model shows both what is erased and what is kept.
  DoorPrint(std::string(80, 'x'), {.row = 10, .col = 1});
  port.ClearSent();
  DoorClearEol(10, 5, 0);
  // What printing an empty text sends: position, colour and reset. It frames the erase, and the
  // second one puts the cursor back at the starting column.
  const std::string emptyAt = E + "[10;5f" + E + "[1;37;40m" + R;
  EXPECT_EQ(TakeSent(), emptyAt + E + "[1;37;40m" + E + "[0K" + emptyAt);
  // Columns 1 to 4 stay and columns 5 to 80, 76 of them, are blanked.
  EXPECT_EQ(console.Model().RowText(10), std::string(4, 'x') + std::string(76, ' '));
  EXPECT_EQ(Door().CursorRow, 10);
  EXPECT_EQ(Door().CursorCol, 5);

  // Outside the work area nothing happens at all.
  for (auto [row, col] : std::vector<std::pair<int, int>>{{24, 1}, {1, 0}, {0, 5}, {23, 81}}) {
    // The work area is rows 1 to 23 and columns 1 to 80; each pair is just outside one of these
    // four limits.
    DoorClearEol(row, col, 0);
    EXPECT_EQ(TakeSent(), "") << row << "," << col;
  }
  // The refused calls have not moved the tracked cursor either.
  EXPECT_EQ(Door().CursorCol, 5);

  // A plain caller's terminal gets no escape sequence.
  UsePlainCaller();
  DoorClearEol(3, 1, 0);
  EXPECT_EQ(TakeSent(), "");
}

}  // namespace

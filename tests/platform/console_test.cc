// The console model against hand-written cells, the headless console and the CP437 table.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <random>
#include <string>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/wait.h"

namespace {

struct AttrCase {
  const char* name;
  std::string bytes;  // written before an "X" at the home position
  // Bits 0-2 are the foreground, bit 3 bright, bits 4-6 the background and bit 7 blink. The PC
  // numbers colours in another order than SGR: 31 (red) is 4 and 44 (blue) is 1, so red on blue is
  // 0x14.
  uint8_t attr;       // PC attribute the "X" must carry
};

// In the doubled form the second sequence has no 0, so the bold of the first survives: 0x0E, then
// blink makes it 0x8E. Wherever a 0 or a bare m comes, bold and blink are gone.
TEST(ScreenModel, SgrSequencesGivePcAttributes) {
  const AttrCase cases[] = {
      {"dark cyan on black", "\x1b[0;36;40m", 0x03},
      {"red on blue", "\x1b[0;31;44m", 0x14},
      {"brown on black", "\x1b[0;33;40m", 0x06},
      {"black on white", "\x1b[0;30;47m", 0x70},
      {"yellow (bright brown)", "\x1b[1;33;40m", 0x0E},
      {"bright white", "\x1b[1;37;40m", 0x0F},
      {"dark grey", "\x1b[1;30;40m", 0x08},
      {"blinking yellow, the door's doubled form", "\x1b[1;33;40m\x1b[5;33;40m", 0x8E},
      {"blinking blue", "\x1b[5;34;40m", 0x81},
      {"reset after bold", "\x1b[1;37;40m\x1b[0m", 0x07},
      {"a reset inside the sequence clears bold", "\x1b[1;31;40m\x1b[0;32;40m", 0x02},
      {"bare m resets", "\x1b[1;5;35;46m\x1b[m", 0x07},
      {"magenta on cyan", "\x1b[0;35;46m", 0x35},
  };
  for (const AttrCase& c : cases) {
    ScreenModel m;
    m.Write(c.bytes + "X");
    EXPECT_EQ(m.At(1, 1).ch, 'X') << c.name;
    EXPECT_EQ(m.At(1, 1).attr, c.attr) << c.name;
  }
}

TEST(ScreenModel, SetAttrIsTheStartForLaterSequences) {
  ScreenModel m;
  m.SetAttr(0x4F);    // bright white on red
  // The 0 wipes the brightness that SetAttr left, giving 0x02; the later 1 only adds the bright
  // bit, 0x0A.
  m.Write("\x1b[0;32;40mA\x1b[1mB");
  EXPECT_EQ(m.At(1, 1).attr, 0x02);
  EXPECT_EQ(m.At(1, 2).attr, 0x0A);
  m.SetAttr(0x1E);  // yellow on blue; "5" adds blink only
  m.Write("\x1b[5mC");
  EXPECT_EQ(m.At(1, 3).attr, 0x9E);
}

TEST(ScreenModel, CursorPositioningIsClamped) {
  struct Case { std::string seq; int row, col; };
  const Case cases[] = {
      {"\x1b[5;10f", 5, 10}, {"\x1b[12;3H", 12, 3}, {"\x1b[99;99H", 25, 80},
      {"\x1b[0;0H", 1, 1},   {"\x1b[H", 1, 1},      {"\x1b[7H", 7, 1},
      {"\x1b[;40f", 1, 40},
  };
  for (const Case& c : cases) {
    ScreenModel m;
    // Starts away from home, so a sequence that was ignored would leave the Q at row 3, column 3
    // and fail even the cases that expect 1,1. Missing and zero parameters count as 1.
    m.Write("\x1b[3;3H");
    m.Write(c.seq + "Q");
    EXPECT_EQ(m.At(c.row, c.col).ch, 'Q') << c.seq.substr(1);
  }
}

TEST(ScreenModel, RelativeMovesSaveAndRestore) {
  ScreenModel m;
  // Saves 10,10, then goes three up and two left to 7,8. The save must outlast all the moves
  // below, up to the restore.
  m.Write("\x1b[10;10H\x1b[s\x1b[3A\x1b[2D");
  EXPECT_EQ(m.CursorRow(), 7);
  EXPECT_EQ(m.CursorCol(), 8);
  // A move without a number is one step, so row 7 becomes 8; five to the right makes column 13.
  m.Write("\x1b[B\x1b[5C");
  EXPECT_EQ(m.CursorRow(), 8);
  EXPECT_EQ(m.CursorCol(), 13);
  m.Write("\x1b[99A\x1b[99D");  // stops at the edges
  EXPECT_EQ(m.CursorRow(), 1);
  EXPECT_EQ(m.CursorCol(), 1);
  m.Write("\x1b[99B\x1b[99C");
  EXPECT_EQ(m.CursorRow(), 25);
  EXPECT_EQ(m.CursorCol(), 80);
  m.Write("\x1b[u");
  EXPECT_EQ(m.CursorRow(), 10);
  EXPECT_EQ(m.CursorCol(), 10);
}

TEST(ScreenModel, ClearScreenFillsWithTheCurrentColourAndHomes) {
  ScreenModel m;
  // Colours 1;37;41 are bright white on red, 0x4F, and the cleared cells must take that attribute
  // and not the default 0x07.
  m.Write("\x1b[20;20Hjunk\x1b[1;37;41m\x1b[2J");  // the door's clear with background 4
  EXPECT_EQ(m.CursorRow(), 1);
  EXPECT_EQ(m.CursorCol(), 1);
  for (int r : {1, 20, 25}) {
    EXPECT_EQ(m.RowText(r), std::string(80, ' '));
    EXPECT_EQ(m.At(r, 20).attr, 0x4F);
  }
  m.Write("\x1b[3;3HZ\x0c");  // a form feed clears as well
  EXPECT_EQ(m.At(3, 3).ch, ' ');
  EXPECT_EQ(m.CursorRow(), 1);
}

TEST(ScreenModel, EraseToEndOfLine) {
  for (const std::string seq : {"\x1b[K", "\x1b[0K"}) {
    ScreenModel m;
    // Fills two whole rows. The erase must stop at column 80 of row 1 and leave the b's of row 2
    // alone.
    m.Write(std::string(80, 'a') + "\x1b[2;1H" + std::string(80, 'b'));
    // The colour is set after the text, so the attributes show which cells the erase touched:
    // column 4 keeps 0x07, column 5 onwards becomes 0x17.
    m.Write("\x1b[1;5H\x1b[0;37;44m" + seq);
    EXPECT_EQ(m.RowText(1), "aaaa" + std::string(76, ' ')) << seq.substr(1);
    EXPECT_EQ(m.At(1, 4).attr, 0x07);
    EXPECT_EQ(m.At(1, 5).attr, 0x17);
    EXPECT_EQ(m.At(1, 80).attr, 0x17);
    EXPECT_EQ(m.RowText(2), std::string(80, 'b'));
    EXPECT_EQ(m.CursorCol(), 5);  // the cursor stays
  }
}

TEST(ScreenModel, ControlCharacters) {
  ScreenModel m;
  // The length is given because the string holds a NUL, at which a plain C string would end.
  m.Write(std::string("ab\x07\0" "c", 5));
  EXPECT_EQ(m.RowText(1).substr(0, 4), "abc ");  // bell and NUL show nothing
  m.Write("\rX");
  EXPECT_EQ(m.At(1, 1).ch, 'X');
  // The X left the cursor in column 2, and the line feed keeps that column, so the Y lands at 2,2.
  m.Write("\nY");  // a line feed goes down without returning
  EXPECT_EQ(m.At(2, 2).ch, 'Y');
  m.Write("\b\bZ");  // backspace steps left, never past column 1
  EXPECT_EQ(m.At(2, 1).ch, 'Z');
  m.Write("\r\b\bW");
  EXPECT_EQ(m.At(2, 1).ch, 'W');
  m.Write("\r\n\xb0\xdb\xfe");  // PC characters are stored as they are
  EXPECT_EQ(m.At(3, 1).ch, 0xB0);
  EXPECT_EQ(m.At(3, 2).ch, 0xDB);
  EXPECT_EQ(m.At(3, 3).ch, 0xFE);
}

TEST(ScreenModel, CharactersPastColumn80WrapToTheNextLine) {
  ScreenModel m;
  // The b fills column 80 without moving to the next row; the wrap happens when the c arrives.
  // That delay is what lets a positioning after column 80 cancel it.
  m.Write("\x1b[4;79Habc");
  EXPECT_EQ(m.At(4, 79).ch, 'a');
  EXPECT_EQ(m.At(4, 80).ch, 'b');
  EXPECT_EQ(m.At(5, 1).ch, 'c');
  EXPECT_EQ(m.CursorRow(), 5);
  EXPECT_EQ(m.CursorCol(), 2);
  // A character in column 80 followed by a positioning does not wrap.
  m.Write("\x1b[7;80HQ\x1b[9;1HR");
  EXPECT_EQ(m.At(7, 80).ch, 'Q');
  EXPECT_EQ(m.At(8, 1).ch, ' ');
  EXPECT_EQ(m.At(9, 1).ch, 'R');
}

// Rows 1-23 scroll; the status bar on rows 24-25 stays where it is.
TEST(ScreenModel, LineFeedScrollsOnlyInsideTheRegion) {
  ScreenModel m;
  m.SetScrollRegion(1, 23);
  // PutText fills the rows without moving the cursor, so setting up the screen cannot itself
  // scroll it.
  for (int r = 1; r <= 23; ++r) m.PutText(r, 1, "row" + std::to_string(r), 7);
  m.PutText(24, 1, "status", 0x70);
  m.PutText(25, 1, "bar", 0x70);
  // The line feed on the region's last row moves rows 2-23 up by one. The new row 23 is blank in
  // the colour current at that moment, 0x02.
  m.Write("\x1b[23;1H\x1b[0;32;40m\r\n");
  EXPECT_EQ(m.RowText(1).substr(0, 4), "row2");
  EXPECT_EQ(m.RowText(22).substr(0, 5), "row23");
  EXPECT_EQ(m.RowText(23), std::string(80, ' '));
  EXPECT_EQ(m.At(23, 1).attr, 0x02);
  EXPECT_EQ(m.RowText(24).substr(0, 6), "status");
  EXPECT_EQ(m.RowText(25).substr(0, 3), "bar");
  EXPECT_EQ(m.CursorRow(), 23);
  // Below the region a line feed moves down to row 25 and no further, scrolling nothing.
  m.Write("\x1b[24;1H\n\n\n");
  EXPECT_EQ(m.CursorRow(), 25);
  EXPECT_EQ(m.RowText(1).substr(0, 4), "row2");
  EXPECT_EQ(m.RowText(24).substr(0, 6), "status");
}

TEST(ScreenModel, ScrollRegionSequenceAndWrapAtTheBottom) {
  ScreenModel m;
  m.Write("\x1b[5;10r");
  EXPECT_EQ(m.CursorRow(), 1);
  m.PutText(4, 1, "above", 7);
  m.PutText(5, 1, "first", 7);
  m.PutText(11, 1, "below", 7);
  // The A goes to 10,80. The B needs a new line, so rows 6-10 move up first: the A ends on row 9,
  // "first" drops out of row 5 and the B starts row 10.
  m.Write("\x1b[10;80HAB");  // the wrap at the region's bottom scrolls the region
  EXPECT_EQ(m.At(9, 80).ch, 'A');
  EXPECT_EQ(m.At(10, 1).ch, 'B');
  EXPECT_EQ(m.RowText(4).substr(0, 5), "above");
  EXPECT_EQ(m.RowText(5).substr(0, 5), "     ");
  EXPECT_EQ(m.RowText(11).substr(0, 5), "below");
}

TEST(ScreenModel, SequencesSplitAcrossWritesAtEveryPoint) {
  const std::string whole = "\x1b[1;33;40m\x1b[5;33;40m\x1b[12;34HK";
  // Cuts at 0 and at the full length are included, so an empty Write must also leave the parser's
  // state as it is. That state has to live in the model between calls.
  for (size_t cut = 0; cut <= whole.size(); ++cut) {
    ScreenModel m;
    m.Write(whole.substr(0, cut));
    m.Write(whole.substr(cut));
    EXPECT_EQ(m.At(12, 34).ch, 'K') << "cut at " << cut;
    EXPECT_EQ(m.At(12, 34).attr, 0x8E) << "cut at " << cut;
  }
  ScreenModel m;  // one byte at a time
  for (char c : whole) m.Write(std::string(1, c));
  EXPECT_EQ(m.At(12, 34).attr, 0x8E);
}

TEST(ScreenModel, UnknownSequencesAreSwallowed) {
  // Esc and the 7 are separate literals because a hex escape takes every hex digit that follows;
  // joined, they would be read as one number.
  const std::string cases[] = {
      "\x1b[?25l", "\x1b[=7h", "\x1b(B", "\x1b)0", "\x1b" "7", "\x1b[6n", "\x1b[1;2;3;4;5z",
      "\x1b[" + std::string(200, '1') + "m",  // runaway parameters are dropped as noise
  };
  for (const std::string& seq : cases) {
    ScreenModel m;
    // Homes before the A, so text leaking from a swallowed sequence would remain from column 2 on:
    // "(B" would leave its B there. The attribute check catches a sequence wrongly taken as a
    // colour.
    m.Write(seq + "\x1b[1;1HA");
    EXPECT_EQ(m.RowText(1).substr(0, 2), "A ") << seq.substr(1, 10);
    EXPECT_EQ(m.At(1, 1).attr, 0x07) << seq.substr(1, 10);
  }
}

TEST(ScreenModel, RandomBytesNeverLeaveTheScreen) {
  // The fixed seed gives the same bytes on each run, so a failure can be repeated.
  std::mt19937 gen(1234);
  std::uniform_int_distribution<int> byte(0, 255), len(1, 40);
  // Escape-heavy noise: plenty of Esc, '[', digits and finals.
  const std::string alphabet = "\x1b[;0123456789HfABCDJKmsur\r\n\b\x0c\x07?=";
  ScreenModel m;
  // Odd rounds send any byte, even rounds draw from the alphabet. One model takes all the chunks,
  // so sequences also run across chunk borders.
  for (int i = 0; i < 20000; ++i) {
    std::string chunk;
    for (int n = len(gen); n > 0; --n)
      chunk.push_back(i % 2 ? static_cast<char>(byte(gen))
                            : alphabet[static_cast<size_t>(byte(gen)) % alphabet.size()]);
    m.Write(chunk);
    ASSERT_GE(m.CursorRow(), 1);
    ASSERT_LE(m.CursorRow(), 25);
    ASSERT_GE(m.CursorCol(), 1);
    ASSERT_LE(m.CursorCol(), 80);
  }
  // The noise may end inside a sequence. 0x18 (CAN) cancels it; without that, the parser could
  // take the following bytes as part of the old one.
  m.Write("\x18\x1b[0m\x1b[1;1HOK");  // still in step after the noise
  EXPECT_EQ(m.RowText(1).substr(0, 2), "OK");
}

TEST(ScreenModel, PutTextWritesCellsOnlyAndClips) {
  ScreenModel m;
  m.Write("\x1b[3;4H");
  // Four cells are left from column 77, so a, b, Esc and the bracket are stored and the c is cut
  // off.
  m.PutText(25, 77, "ab\x1b[c", 0x70);  // no interpretation, no wrap past column 80
  EXPECT_EQ(m.RowText(25).substr(76), "ab\x1b[");
  EXPECT_EQ(m.At(25, 77).attr, 0x70);
  EXPECT_EQ(m.CursorRow(), 3);
  EXPECT_EQ(m.CursorCol(), 4);
  m.PutText(26, 1, "x", 7);  // off the screen: nothing
  m.PutText(0, 1, "x", 7);
  EXPECT_EQ(m.RowText(1), std::string(80, ' '));
}

// Runs the headless console on a fake clock, so key times are exact and no test really waits.
// TearDown uninstalls the clock while the fixture still owns it.
class HeadlessConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override { SetClock(&clock_); }
  void TearDown() override { SetClock(nullptr); }
  int64_t Now() { return clock_.MonotonicMs(); }
  FakeClock clock_;
  HeadlessConsole con_;
};

TEST_F(HeadlessConsoleTest, KeysComeOutWhenTheirTimeHasCome) {
  const int64_t t0 = Now();
  // The later key is scripted first: keys come out by their due time, not by the order of the
  // calls.
  con_.PressKey(pckey::kF10, t0 + 500);
  con_.PressKey('a', t0);
  EXPECT_TRUE(con_.KeyWaiting());
  EXPECT_EQ(con_.ReadKey(), 'a');
  EXPECT_FALSE(con_.KeyWaiting());
  // With no key due, ReadKey returns 0 at once and does not wait.
  EXPECT_EQ(con_.ReadKey(), 0);
  EXPECT_EQ(con_.NextReadyMs(), t0 + 500);
  clock_.Advance(500);
  EXPECT_EQ(con_.NextReadyMs(), -1);  // due now: KeyWaiting says so
  EXPECT_EQ(con_.ReadKey(), pckey::kF10);
}

TEST_F(HeadlessConsoleTest, FlushDropsOnlyKeysAlreadyPressed) {
  const int64_t t0 = Now();
  con_.TypeText("xy", t0);
  con_.TypeText("z", t0 + 100);
  con_.FlushKeys();
  EXPECT_FALSE(con_.KeyWaiting());
  clock_.Advance(100);
  EXPECT_EQ(con_.ReadKey(), 'z');
}

TEST_F(HeadlessConsoleTest, ReadLineTakesTextUpToEnterWithEditing) {
  const int64_t t0 = Now();
  // Traced: "abx" loses its x to Backspace and its b to DEL, F3 adds nothing, and the c that
  // arrives two seconds later makes "ac".
  con_.TypeText("abx", t0);
  con_.PressKey(pckey::kBackspace, t0);
  con_.PressKey(127, t0);  // DEL erases too
  con_.PressKey(pckey::kF3, t0);  // extended keys are no text
  con_.TypeText("c\rnext\n", t0 + 2000);
  std::string line;
  ASSERT_TRUE(con_.ReadLine(line));
  EXPECT_EQ(line, "ac");
  EXPECT_EQ(Now(), t0 + 2000);  // waited on the clock for the rest of the line
  // A line feed ends a line just as a carriage return does. The characters beyond max_len are
  // still consumed up to it, so nothing is left for the next call.
  ASSERT_TRUE(con_.ReadLine(line, 2));
  EXPECT_EQ(line, "ne");  // max_len keeps the first characters
  EXPECT_FALSE(con_.ReadLine(line));  // the script is used up
  con_.TypeText("no enter");
  // Text without an Enter is not a line: once no more keys are scripted the call fails instead of
  // waiting for ever.
  EXPECT_FALSE(con_.ReadLine(line));
}

TEST_F(HeadlessConsoleTest, OutputGoesIntoTheModel) {
  con_.Write("\x1b[2;3H\x1b[0;36;40mhi");
  con_.PutText(24, 1, "bar", 0x70);
  con_.WriteLine("usage");
  con_.WriteLine("second");
  EXPECT_EQ(con_.Model().At(2, 3).ch, 'h');
  EXPECT_EQ(con_.Model().At(2, 3).attr, 0x03);
  EXPECT_EQ(con_.Model().At(24, 1).attr, 0x70);
  // Holds exactly the bytes given to Write; PutText and WriteLine add nothing to it.
  EXPECT_EQ(con_.raw_written, "\x1b[2;3H\x1b[0;36;40mhi");
  EXPECT_EQ(con_.lines_written, "usage\nsecond\n");
}

// Codes below 0x20 and 0x7F are control codes elsewhere but have pictures in the PC set, so they
// must map to glyphs; only 0x00 becomes a blank here.
TEST(Cp437, BytesBecomeUtf8) {
  struct Case { uint8_t ch; const char* utf8; };
  const Case cases[] = {
      {'A', "A"},       {0x00, " "},          {0x01, "\u263A"}, {0x18, "\u2191"},
      {0x7F, "\u2302"}, {0x81, "\u00FC"},     {0xB0, "\u2591"}, {0xC4, "\u2500"},
      {0xDB, "\u2588"}, {0xE1, "\u00DF"},     {0xF8, "\u00B0"}, {0xFF, "\u00A0"},
  };
  for (const Case& c : cases) EXPECT_EQ(Cp437ToUtf8(c.ch), c.utf8) << int(c.ch);
}

// The real terminal console on a pty: the test reads what the sysop's terminal would get.
class TerminalConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* lc = std::getenv("LC_ALL");
    // Remembers both the value and whether there was one, since an empty variable is not the same
    // as an unset one and TearDown must restore either.
    saved_lc_all_ = lc ? lc : "";
    had_lc_all_ = lc != nullptr;
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    // Taken before a console touches the terminal; this is the state that destroying the console
    // must bring back.
    tcgetattr(slave_, &cooked_);
  }
  void TearDown() override {
    // The console goes first, because it puts the terminal settings back and needs the slave open
    // for that.
    con_.reset();
    close(master_);
    close(slave_);
    if (had_lc_all_) setenv("LC_ALL", saved_lc_all_.c_str(), 1);
    else unsetenv("LC_ALL");
  }
  // Sets the locale before making the console, so the console sees it from the start. Destroy an
  // old console before calling this again: the assignment makes the new one first, and the old
  // one's destructor would then undo its raw mode.
  void Start(const char* locale) {
    setenv("LC_ALL", locale, 1);
    con_ = MakeTerminalConsole(slave_, slave_);
  }
  // Collects what has been sent since the last call, until 20 ms pass in silence. Tests also call
  // it just to throw away earlier output before an exact comparison.
  std::string Shown() {
    std::string out;
    char buf[4096];
    pollfd p{master_, POLLIN, 0};
    while (poll(&p, 1, 20) > 0 && (p.revents & POLLIN)) {
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<size_t>(n));
    }
    return out;
  }
  // Bytes written to the master arrive at the slave as if typed.
  void Type(const std::string& s) {
    ASSERT_EQ(write(master_, s.data(), s.size()), static_cast<ssize_t>(s.size()));
  }
  int NextKey() {  // waits for a key, as the door's input loop does
    // A wait may end before a whole key is there, so it is tried again; the limit of 100 rounds
    // keeps a lost key from looping for ever.
    for (int i = 0; i < 100 && !con_->KeyWaiting(); ++i)
      WaitForInput(nullptr, con_.get(), GetClock().MonotonicMs() + 1000);
    return con_->ReadKey();
  }
  bool Raw() {
    termios t{};
    tcgetattr(slave_, &t);
    // Output processing must be off too, or the terminal driver could alter line ends on their way
    // out.
    return (t.c_lflag & (ICANON | ECHO)) == 0 && (t.c_oflag & OPOST) == 0;
  }
  int master_ = -1, slave_ = -1;
  termios cooked_{};
  std::unique_ptr<Console> con_;
  std::string saved_lc_all_;
  bool had_lc_all_ = false;
};

TEST_F(TerminalConsoleTest, RawWhileInUseAndRestoredAfter) {
  Start("C");
  EXPECT_TRUE(con_->IsTerminal());
  EXPECT_TRUE(Raw());
  con_->Suspend();  // the sysop's shell gets the terminal as it was
  EXPECT_FALSE(Raw());
  con_->Resume();
  EXPECT_TRUE(Raw());
  con_.reset();
  termios t{};
  tcgetattr(slave_, &t);
  EXPECT_EQ(t.c_lflag, cooked_.c_lflag);
  EXPECT_EQ(t.c_oflag, cooked_.c_oflag);
  EXPECT_EQ(t.c_iflag, cooked_.c_iflag);
}

TEST_F(TerminalConsoleTest, SendsOnlyTheCellsThatChanged) {
  Start("C");
  Shown();
  con_->Write("\x1b[5;10HAB");
  // After the changed cells the cursor is put where the model has it. No colour is sent, since the
  // text has the one already in force.
  EXPECT_EQ(Shown(), "\x1b[5;10HAB\x1b[5;12H");
  con_->Write("\x1b[5;10HAC");  // only column 11 differs
  EXPECT_EQ(Shown(), "\x1b[5;11HC\x1b[5;12H");
  con_->Write("\x1b[1;33;44mD");  // a new colour goes out as one full SGR
  // The cursor already stands at column 12, so no positioning comes first. The leading 0 makes the
  // colour independent of what was set before.
  EXPECT_EQ(Shown(), "\x1b[0;1;33;44mD\x1b[5;13H");
  // 0xF0 is blink, background 7, foreground 0, hence 5;30;47 without a 1. The Esc byte goes out as
  // a space, and the cursor returns to 5;13.
  con_->PutText(25, 1, "\x1b", 0xF0);  // cell bytes are shown, never acted on
  EXPECT_EQ(Shown(), "\x1b[25;1H\x1b[0;5;30;47m \x1b[5;13H");
}

TEST_F(TerminalConsoleTest, PcCharactersAsUtf8OnlyInAUtf8Locale) {
  Start("C.UTF-8");
  Shown();
  con_->Write("\xb0\xdb");
  EXPECT_EQ(Shown(), "\u2591\u2588\x1b[1;3H");
  con_.reset();
  Shown();
  Start("C");
  Shown();
  con_->Write("\xb0");
  EXPECT_EQ(Shown(), "\xb0\x1b[1;2H");
  // 128-159 would be 8-bit controls (CSI, OSC ...) on such a terminal: the glyphs' nearest ASCII.
  con_->PutText(24, 1, "M\x81ller\x9b\x9d\x80\x9f", 0x07);
  const std::string shown = Shown();
  EXPECT_NE(shown.find("Muller"), std::string::npos) << shown;
  EXPECT_NE(shown.find("cYCf"), std::string::npos) << shown;
  for (char c : shown)
    EXPECT_FALSE(static_cast<unsigned char>(c) >= 0x80 && static_cast<unsigned char>(c) <= 0x9f);
}

TEST_F(TerminalConsoleTest, ResumeRepaintsTheWholeScreen) {
  Start("C");
  con_->Write("\x1b[3;1Hkept");
  con_->Suspend();
  // Drops the first "kept", so the one found below can only come from the repaint.
  Shown();
  con_->Resume();
  const std::string shown = Shown();
  EXPECT_NE(shown.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(shown.find("kept"), std::string::npos);
}

TEST_F(TerminalConsoleTest, KeysAreDecoded) {
  Start("C");
  // Six keys in one write: the decoder must tell where each ends, and Esc followed by x is Alt-X,
  // not two keys.
  Type("\x1b[A\x1bOR\x1bx\x7fq\r");
  const int want[] = {pckey::kUp, pckey::kF3, pckey::kAltX, pckey::kBackspace, 'q',
                      pckey::kEnter};
  for (int code : want) EXPECT_EQ(NextKey(), code);
  EXPECT_FALSE(con_->KeyWaiting());
  Type("\x1b");  // a lone Esc comes out after a short wait, without another key
  EXPECT_EQ(NextKey(), pckey::kEsc);
  Type("zz");
  con_->FlushKeys();
  EXPECT_FALSE(con_->KeyWaiting());
}

TEST_F(TerminalConsoleTest, ReadLineEchoesAndEdits) {
  Start("C");
  // The literal is split because c is a hex digit and would otherwise join the 7f.
  Type("ab\x7f" "c\r");
  std::string line;
  ASSERT_TRUE(con_->ReadLine(line, 10));
  EXPECT_EQ(line, "ac");
  EXPECT_EQ(con_->Model().RowText(1).substr(0, 3), "ac ");
  EXPECT_EQ(con_->Model().CursorRow(), 2);
  con_->WriteLine("done");
  EXPECT_EQ(con_->Model().RowText(2).substr(0, 4), "done");
  // In raw mode the driver does not turn this byte into an end of file, so ReadLine has to
  // recognise it itself.
  Type("\x04");  // Ctrl-D on an empty line: end of input
  EXPECT_FALSE(con_->ReadLine(line, 10));
}

TEST_F(TerminalConsoleTest, ReadLineOnAUtf8TerminalKeepsOnePcBytePerCharacter) {
  Start("C.UTF-8");
  // e-acute and the shade block have PC forms (82, B0); the snowman has none and is dropped.
  Type("caf\u00e9 \u2591\u2603!\r");
  std::string line;
  ASSERT_TRUE(con_->ReadLine(line, 30));
  // Thirteen typed bytes before the Enter become seven: the accented letter shrinks from two to
  // one, the shade from three to one, and the snowman's three vanish.
  EXPECT_EQ(line, "caf\x82 \xb0!");
}

TEST(TerminalConsolePlain, APipeGetsPlainLines) {
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  auto con = MakeTerminalConsole(in[0], out[1]);
  EXPECT_FALSE(con->IsTerminal());
  con->WriteLine("Usage: brindlox LOCAL");
  ASSERT_EQ(write(in[1], "one\ntwo", 8), 8);
  // Closing the only write end gives the console its end of input; otherwise the second ReadLine
  // would wait for more.
  close(in[1]);
  std::string line;
  ASSERT_TRUE(con->ReadLine(line, 80));
  EXPECT_EQ(line, "one");
  EXPECT_FALSE(con->ReadLine(line, 80));  // the input ended before an Enter
  char buf[64];
  // Read after both ReadLine calls, so the exact match also shows that nothing was echoed and no
  // escape sequence was sent.
  const ssize_t n = read(out[0], buf, sizeof buf);
  EXPECT_EQ(std::string(buf, n > 0 ? static_cast<size_t>(n) : 0), "Usage: brindlox LOCAL\n");
  con.reset();
  close(in[0]);
  close(out[0]);
  close(out[1]);
}

}  // namespace

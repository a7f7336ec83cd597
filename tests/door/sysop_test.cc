// The sysop console: status bar and help cells, the sysop-key table, the local display toggle,
// chat, shell, and the screen save and repaint.
#include <stdlib.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "door/door_fixture.h"
#include "platform/runtime_error.h"

namespace {

// Drives the sysop's side of a door session and checks two outputs: the modelled local screen and
// the bytes sent to the caller. SetUp loads a fixed session into the shared door state, so
// expected rows can be spelled out to the column, and tests vary fields from there. Keys and
// caller text are queued, often with due times, before the call that reads them, because a chat or
// a pause returns only after consuming its input. Screen positions are 1-based, so an index into a
// row's text is one less than its column.
class SysopTest : public DoorFixture {
 protected:
  void SetUp() override {
    DoorFixture::SetUp();
    DoorState& d = Door();
    d.StatusLineOff = 0;
    d.NodeNumber = 7;
    d.BaudRate = "38400";
    d.ErrorCorrected = 1;
    d.UserName = "JANE DOE";
    d.ProgramName = "Brindlox";
    d.ProgramVersion = " v1.10";
    // Kind 3 shows no next flag on the bar, no ALT keys on the help row, and ignores Alt-N and
    // Alt-X. Tests that need those set kind 1 or 2.
    d.DropKind = 3;
    d.DoorStartMinute = 10 * 60;  // the fixture's clock starts at 10:00
    // 575, which is 25 minutes before the door's start at 600: the " 25" expected on row 24.
    d.LogonMinute = 9 * 60 + 35;
    d.LogonTime = "09:35";
    d.TimeAllowed = 45;
    d.LastCallDate = "03-01-24";
    d.SecurityLevel = 20;
    d.TimesOn = 12345;
    d.Uploads = 3;
    d.Downloads = 4;
  }

  std::string Row(int r) { return console.Model().RowText(r); }
  uint8_t Attr(int r, int c) { return console.Model().At(r, c).attr; }

  // Puts `text` into an 80-column row at 1-based column `col`.
  static void Place(std::string& row, int col, const std::string& text) {
    // Replaces as many characters as it inserts, so the row stays 80 wide. Text running past
    // column 80 would lengthen the row and spoil the whole-row comparison.
    row.replace(col - 1, text.size(), text);
  }
};

// ---- Status bar ----

TEST_F(SysopTest, StatusBarRows) {
  DoorStatusLine();
  // Starting from blanks and comparing whole rows also proves that the gaps between the fields
  // hold nothing.
  std::string r24(80, ' '), r25(80, ' ');
  Place(r24, 1, "7 (38400E) JANE DOE");
  Place(r24, 32, "Brindlox v1.10");  // (79 - 14) / 2
  Place(r24, 71, " 25");
  Place(r24, 75, "09:35");
  Place(r25, 1, "G (03-01-24)  ");
  Place(r25, 15, "Sec(0)=20");
  Place(r25, 27, "Times On=12,345  Up:Dn=3:4");
  Place(r25, 60, "HOME=Help");
  Place(r25, 71, " 45");
  Place(r25, 75, "10:00");
  EXPECT_EQ(Row(24), r24);
  EXPECT_EQ(Row(25), r25);
  EXPECT_EQ(Attr(24, 1), 0x4E);  // node in yellow on red
  EXPECT_EQ(Attr(24, 2), 0x4E);
  EXPECT_EQ(Attr(24, 3), 0x70);  // the rest black on white
  EXPECT_EQ(Attr(25, 80), 0x70);
  EXPECT_TRUE(port.sent.empty()) << "the bar went to the caller";
}

TEST_F(SysopTest, StatusBarFields) {
  // One case names the fields that vary, then the place, text and first-cell attribute expected.
  // The 32767 minutes case starts at column 60 to show the neighbours: HOME=Help ends at 68, the
  // value is held to 9999 in columns 70 to 73, and the clock still starts at 75.
  struct Case {
    const char* name;
    int node, kind, timesOn, timeAllowed, localOnly;
    int row, col;
    std::string text;
    int attr;
  } cases[] = {
      {"node 7", 7, 3, 5, 45, 0, 24, 1, "7 (", 0x4E},
      {"node 12", 12, 3, 5, 45, 0, 24, 1, "12(", 0x4E},
      {"times on 12345", 7, 3, 12345, 45, 0, 25, 27, "Times On=12,345  Up", 0x70},
      {"times on 1234", 7, 3, 1234, 45, 0, 25, 27, "Times On=1,234  Up", 0x70},
      {"times on 123", 7, 3, 123, 45, 0, 25, 27, "Times On=123  Up", 0x70},
      {"times on 12", 7, 3, 12, 45, 0, 25, 27, "Times On=12  Up", 0x70},
      {"times on 5", 7, 3, 5, 45, 0, 25, 27, "Times On= 5   Up", 0x70},
      {"flag kind 1", 7, 1, 5, 45, 0, 24, 74, "N09:35", 0xF0},
      {"flag kind 2", 7, 2, 5, 45, 0, 24, 74, "N09:35", 0xF0},
      {"no flag kind 3", 7, 3, 5, 45, 0, 24, 74, " 09:35", 0x70},
      {"time left 1234", 7, 3, 5, 1234, 0, 25, 69, " 1234 10:00", 0x70},
      {"time left 999", 7, 3, 5, 999, 0, 25, 69, "  999 10:00", 0x70},
      {"time left 0", 7, 3, 5, 0, 0, 25, 69, "    0 10:00", 0x70},
      {"time left 32767 keeps off the clock", 7, 3, 5, 32767, 0, 25, 60, "HOME=Help 9999 10:00",
       0x70},
      {"node 32767", 32767, 3, 5, 45, 0, 24, 1, "32767(", 0x4E},
      {"local: no E", 7, 3, 5, 45, 1, 24, 3, "(38400) JANE", 0x70},
  };
  // The screen is not cleared between cases, so a shorter value must also overwrite what a longer
  // one left: "Times On=123" is drawn over "Times On=1,234".
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorState& d = Door();
    d.NodeNumber = c.node;
    d.DropKind = c.kind;
    d.SysopNextFlag = "N";
    d.TimesOn = c.timesOn;
    d.TimeAllowed = c.timeAllowed;
    d.LocalOnly = c.localOnly;
    DoorStatusLine();
    EXPECT_EQ(Row(c.row).substr(c.col - 1, c.text.size()), c.text);
    EXPECT_EQ(Attr(c.row, c.col), c.attr);
  }
}

// The name starts at column 12 and is 32 characters long, so the centred start at column 32 would
// fall inside it. The title begins at column 46 instead, index 45.
TEST_F(SysopTest, TitleMovesRightOfALongUserName) {
  Door().UserName = "BARTHOLOMEW MAXIMILIAN THE THIRD";  // the line reaches column 44
  DoorStatusLine();
  EXPECT_EQ(Row(24).substr(45, 14), "Brindlox v1.10");
}

TEST_F(SysopTest, StatusBarHiddenButTimeStillCounted) {
  struct Case {
    const char* name;
    int statusOff, display;
    bool sysopScreen;
  } cases[] = {{"NOSTATUS", 1, -1, true}, {"display off", 0, 0, true}, {"no sysop screen", 0, -1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Wipes the rows, so that a bar left from an earlier draw cannot be taken for one drawn by
    // this case.
    console.Clear(7);
    Door().StatusLineOff = c.statusOff;
    Door().LocalDisplay = c.display;
    Door().SysopConsole = c.sysopScreen;
    // A wrong value on purpose: 45 can only come back if the call recounts the time even though it
    // draws nothing.
    Door().TimeLeft = 0;
    DoorStatusLine();
    EXPECT_EQ(Door().TimeLeft, 45);
    EXPECT_EQ(Row(24), std::string(80, ' '));
  }
}

// DoorSysopHelp is a toggle, so the three calls here show the help, the bar, and the help again.
// The [Y] and [N] marks follow the state fields, where -1 means on.
TEST_F(SysopTest, SysopHelpRows) {
  Door().PrinterOn = -1;
  Door().CallerAlarm = -1;
  DoorSysopHelp();
  EXPECT_EQ(Door().HelpShown, 1);
  // Takes at most 80 characters: the subtraction is unsigned, so a longer text would wrap round
  // and make the string constructor throw.
  auto padded = [](std::string s) { return s + std::string(80 - s.size(), ' '); };
  // In code page 437 the bytes 0x18 to 0x1B are the up, down, right and left arrows. On the local
  // screen they are plain cells, 0x1B included, not the start of an escape sequence.
  EXPECT_EQ(Row(24), padded(std::string("7 ") + " " + "\x18 = Add Time     " +
                            "\x19 = Subtract Time     " + "\x1a = Add Level     " +
                            "\x1b = Subtract Level "));
  EXPECT_EQ(Row(25), padded("  F3=Print[Y]  F4=Page[N]  F5=Shell  F7=Alarm[Y]  F8=Dump  F9=Display"
                            "  F10=Chat"));
  DoorSysopHelp();  // and back to the bar
  EXPECT_EQ(Door().HelpShown, 0);
  EXPECT_EQ(Row(25).substr(59, 9), "HOME=Help");

  // Kind 1 adds the two ALT keys to row 24, and the arrow texts are shortened to make room.
  Door().DropKind = 1;
  DoorSysopHelp();
  EXPECT_EQ(Row(24), padded(std::string("7 ") + "ALT-N = NEXT   ALT-X = DOS    " +
                            "\x18 = Time+   " + "\x19 = Time-   " + "\x1a = Level+   " +
                            "\x1b = Level-"));
  EXPECT_TRUE(port.sent.empty());
}

// ---- Sysop keys ----

struct KeyEffect {
  // The defaults equal the state the key table resets to before each case, so a case names only
  // what its keys change and {} means no effect at all.
  int timeAdjust = 0, level = 20, help = 0, printer = 0, page = 0, alarm = 0;
  std::string flag = " ";
  bool operator==(const KeyEffect&) const = default;
};

KeyEffect Snapshot() {
  const DoorState& d = Door();
  // Filled by position, so the order must follow KeyEffect's members. Two swapped int fields would
  // still compile and compare the wrong values.
  return KeyEffect{d.TimeAdjust, d.SecurityLevel, d.HelpShown, d.PrinterOn,
                   d.PageBell,   d.CallerAlarm,   d.SysopNextFlag};
}

TEST_F(SysopTest, SysopKeyTable) {
  using namespace pckey;
  struct Case {
    const char* name;
    int kind;
    std::vector<int> keys;
    KeyEffect effect;
  } cases[] = {
      {"up", 3, {kUp}, {.timeAdjust = -5}},
      {"three ups", 3, {kUp, kUp, kUp}, {.timeAdjust = -15}},
      {"down", 3, {kDown}, {.timeAdjust = 5}},
      {"left", 3, {kLeft}, {.level = 19}},
      {"right twice", 3, {kRight, kRight}, {.level = 22}},
      {"home", 3, {kHome}, {.help = 1}},
      {"home twice", 3, {kHome, kHome}, {.help = 0}},
      {"F3", 3, {kF3}, {.help = 1, .printer = -1}},
      {"F3 twice", 3, {kF3, kF3}, {.help = 1, .printer = 0}},
      {"F4", 3, {kF4}, {.help = 1, .page = -1}},
      {"F7", 3, {kF7}, {.help = 1, .alarm = -1}},
      {"alt-x kind 1", 1, {kAltX}, {.flag = "X"}},
      {"alt-n kind 2", 2, {kAltN}, {.flag = "N"}},
      {"alt-n twice", 1, {kAltN, kAltN}, {.flag = " "}},
      {"alt-n after alt-x", 1, {kAltX, kAltN}, {.flag = "N"}},
      {"alt-x kind 3", 3, {kAltX}, {}},
      {"alt-n kind 6", 6, {kAltN}, {}},
      {"esc outside chat", 3, {kEsc}, {}},
      {"unknown keys", 3, {kF1, kF2, kF6, 'a', 13, 31 * 256, 0}, {}},
  };
  // The state is reset for each case because the keys add up or toggle: three ups give -15, and a
  // second F3 puts the printer back to 0 but leaves the help shown.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorState& d = Door();
    d.TimeAdjust = 0;
    d.SecurityLevel = 20;
    d.HelpShown = d.PrinterOn = d.PageBell = d.CallerAlarm = 0;
    d.SysopNextFlag = " ";
    d.DropKind = c.kind;
    // A marker that must survive: a sysop key may not end up as the caller's input.
    d.DoorKey = "keep";
    for (int k : c.keys) DoorSysopKey(k);
    // Compares all seven fields, so a side effect the case does not name fails it too.
    EXPECT_TRUE(Snapshot() == c.effect);
    EXPECT_EQ(d.DoorKey, "keep");
  }
  EXPECT_TRUE(port.sent.empty()) << "sysop keys showed something to the caller";
}

TEST_F(SysopTest, ThreeUpArrowsShowFifteenMoreMinutes) {
  DoorStatusLine();
  EXPECT_EQ(Row(25).substr(70, 3), " 45");
  for (int i = 0; i < 3; ++i) DoorSysopKey(pckey::kUp);
  // TimeAdjust counts against the time left, so an up arrow's -5 adds minutes: 45 - (-15) = 60.
  EXPECT_EQ(Row(25).substr(70, 3), " 60");
  EXPECT_EQ(Door().TimeLeft, 60);
}

TEST_F(SysopTest, NextFlagShowsOnTheBar) {
  Door().DropKind = 1;
  DoorSysopKey(pckey::kAltX);
  // Index 73 is column 74, just before the logon time. The same key pressed again takes the flag
  // away.
  EXPECT_EQ(Row(24)[73], 'X');
  DoorSysopKey(pckey::kAltX);
  EXPECT_EQ(Row(24)[73], ' ');
}

TEST_F(SysopTest, NoSysopScreenNoSysopKeys) {
  Door().SysopConsole = false;
  DoorSysopKey(pckey::kUp);
  DoorSysopKey(pckey::kF8);  // would end the session
  EXPECT_EQ(Door().TimeAdjust, 0);
}

TEST_F(SysopTest, SplitEscapeSequenceStillActs) {
  KeyDecoder decoder;
  int code = 0;
  decoder.Feed("\x1b[");
  // The decoder has to hold the two bytes until the sequence is complete; the "A" then makes them
  // one up arrow.
  EXPECT_FALSE(decoder.Next(code, false));
  decoder.Feed("A");
  ASSERT_TRUE(decoder.Next(code, false));
  DoorSysopKey(code);
  EXPECT_EQ(Door().TimeAdjust, -5);
}

// The typed string is built with an explicit length of 7 because it contains zero bytes, which
// would otherwise cut it short after the third byte.
TEST_F(SysopTest, CallerBytesNeverActAsSysopKeys) {
  // An up arrow in ANSI and in PC form, and F8's PC form, from the caller.
  port.Type(std::string("\x1b[A\0H\0B", 7) + "ok\r");
  DoorInput({.maxLen = 0, .echo = true});
  EXPECT_EQ(Door().TimeAdjust, 0);
  // Checks only that the typed text ends with "ok"; what becomes of the bytes before it is left
  // open.
  EXPECT_EQ(Door().DoorKey.find("ok"), Door().DoorKey.size() - 2);
}

TEST_F(SysopTest, LocalKeysDuringInputActAsSysopKeys) {
  console.PressKey(pckey::kUp);
  console.PressKey(pckey::kDown);
  console.PressKey(pckey::kUp);
  // Due a second later, so the input is still waiting when the three local keys are read. They add
  // up to -5 + 5 - 5 = -5, and none of them reaches DoorKey.
  port.Type("x\r", clock.MonotonicMs() + 1000);
  DoorInput({.maxLen = 0, .echo = true});
  EXPECT_EQ(Door().TimeAdjust, -5);
  EXPECT_EQ(Door().DoorKey, "x");
}

// ---- F9: the local display toggle ----

TEST_F(SysopTest, F9BlanksTheWholeLocalScreenWhileTheCallerGoesOn) {
  DoorPrint("before", {.fg = kYellow, .row = 5, .col = 1});
  DoorStatusLine();
  port.ClearSent();
  DoorSysopKey(pckey::kF9);
  EXPECT_EQ(Door().LocalDisplay, 0);
  // All 25 rows, so the status bar must go as well as the work area.
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(Row(r), std::string(80, ' ')) << r;
  EXPECT_FALSE(console.cursor_on);

  DoorPrint("while blank", {.fg = kYellow, .row = 6, .col = 1});
  EXPECT_NE(port.sent.find("while blank"), std::string::npos);
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(Row(r), std::string(80, ' ')) << r;

  DoorSysopKey(pckey::kF9);
  EXPECT_EQ(Door().LocalDisplay, -1);
  EXPECT_EQ(Row(25).substr(59, 9), "HOME=Help");
  EXPECT_EQ(Row(5), std::string(80, ' '));  // the work area stays empty until new output
  DoorPrint("after", {.fg = kYellow, .row = 7, .col = 1});
  EXPECT_EQ(Row(7).substr(0, 5), "after");
}

// ---- Chat ----

TEST_F(SysopTest, ChatGivesItsMinutesBack) {
  // Esc comes 300,000 ms after the start, so each chat lasts five minutes. The second case crosses
  // midnight: minute 1438 to minute 3 must count as 5, not -1435.
  struct Case {
    WallTime start;
    const char *began, *ended;
  } cases[] = {
      {{2024, 3, 5, 10, 58, 0}, "Sysop CHAT active at 10:58", "Sysop CHAT ended at 11:03"},
      {{2024, 3, 5, 23, 58, 0}, "Sysop CHAT active at 23:58", "Sysop CHAT ended at 00:03"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.began);
    clock.SetWall(c.start);
    const int64_t t0 = clock.MonotonicMs();
    Door().TimeAdjust = 0;
    // Moved along with the clock, so that no minutes count as used when the chat opens.
    Door().DoorStartMinute = c.start.hour * 60 + c.start.minute;
    Door().TimeAllowed = 100;
    Door().LastActivityMs = t0;
    port.ClearSent();
    // The whole conversation is queued first, since DoorSysopKey(kF10) does not return until the
    // chat and the pause after it are over.
    console.TypeText("hi", t0 + 60000);
    port.Type("yo\r", t0 + 120000);
    console.PressKey(pckey::kEnter, t0 + 180000);
    console.PressKey(pckey::kEsc, t0 + 300000);
    console.PressKey(pckey::kEnter, t0 + 301000);  // the pause after the chat
    DoorSysopKey(pckey::kF10);
    EXPECT_EQ(Door().TimeAdjust, -5);
    EXPECT_EQ(Door().ChatActive, 0);
    EXPECT_NE(port.sent.find(c.began), std::string::npos);
    EXPECT_NE(port.sent.find(c.ended), std::string::npos);
    // The caller's and the sysop's keys echoed to the caller in light green.
    EXPECT_NE(port.sent.find("\x1b[1;32;40mh"), std::string::npos);
    EXPECT_NE(port.sent.find("\x1b[1;32;40my"), std::string::npos);
  }
}

TEST_F(SysopTest, ChatRepaintsTheScreenAndRestoresTheCursorAndKey) {
  DoorPrint("Main menu", {.fg = kYellow, .row = 5, .col = 3});
  // Cursor and key get distinct values so that anything the chat leaves behind in them shows up
  // below.
  Door().CursorRow = 12;
  Door().CursorCol = 40;
  Door().DoorKey = "Q";
  const int64_t t0 = clock.MonotonicMs();
  console.PressKey(pckey::kEsc, t0 + 1000);
  console.PressKey(pckey::kEnter, t0 + 2000);
  port.ClearSent();
  DoorSysopKey(pckey::kF10);
  EXPECT_EQ(Row(5).substr(2, 9), "Main menu");
  EXPECT_EQ(Attr(5, 3), 0x0E);
  const size_t ended = port.sent.find("Sysop CHAT ended");
  ASSERT_NE(ended, std::string::npos);
  // The search starts at the closing message, so only the repaint counts. It lacks the "M" because
  // a repaint sends the first cell of a new colour by itself and the rest as one run.
  EXPECT_NE(port.sent.find("ain menu", ended), std::string::npos);
  EXPECT_EQ(Door().CursorRow, 12);
  EXPECT_EQ(Door().CursorCol, 40);
  EXPECT_EQ(Door().DoorKey, "Q");
}

TEST_F(SysopTest, ChatOpenedAtAPauseBreaksItsFirstLine) {
  // The pause's "no line break" belongs to the pause, not to the chat's first line.
  const int64_t t0 = clock.MonotonicMs();
  // Read by DoorPause below, which opens the chat from inside the pause.
  console.PressKey(pckey::kF10, t0 + 1000);
  console.TypeText("hi", t0 + 2000);
  console.PressKey(pckey::kEnter, t0 + 3000);
  port.Type("yo", t0 + 4000);
  console.PressKey(pckey::kEsc, t0 + 5000);
  console.PressKey(pckey::kEnter, t0 + 6000);  // the chat's own pause
  port.Type("\r", t0 + 7000);                  // the pause the chat was opened from
  port.ClearSent();
  DoorPause();
  const std::string& sent = port.sent;
  // Every echoed key carries its own colour sequence, so the "i" of "hi" can be found this way,
  // without its "h".
  const size_t i = sent.find("\x1b[1;32;40mi"), y = sent.find("\x1b[1;32;40my");
  ASSERT_NE(i, std::string::npos);
  ASSERT_NE(y, std::string::npos);
  // The sysop's Enter must break the line before the caller's "y". If no line break follows at
  // all, find gives npos, which is not less than y, and the check fails.
  EXPECT_LT(sent.find("\r\n", i), y);
  EXPECT_EQ(Door().ChatActive, 0);
}

// ---- Shell ----

TEST_F(SysopTest, ShellRunsComspecThenRepaints) {
  WriteFile("shell.sh", "#!/bin/sh\ntouch shell-ran\n");
  ASSERT_EQ(chmod("shell.sh", 0755), 0);
  const std::string script = std::filesystem::current_path() / "shell.sh";
  setenv("COMSPEC", script.c_str(), 1);
  // A shell that cannot run, so the shell-ran file can only come from COMSPEC, which therefore
  // goes before SHELL.
  setenv("SHELL", "/nonexistent/shell", 1);
  DoorPrint("Main menu", {.fg = kYellow, .row = 5, .col = 3});
  console.PressKey(pckey::kEnter);
  port.ClearSent();
  DoorSysopKey(pckey::kF5);
  // The environment belongs to the whole process, so the setting is taken back before later tests
  // run.
  unsetenv("COMSPEC");
  EXPECT_TRUE(FileExists("shell-ran"));
  EXPECT_NE(port.sent.find("Sysop has exited to DOS ..."), std::string::npos);
  EXPECT_NE(port.sent.find("I'm back. Thanks for waiting!"), std::string::npos);
  EXPECT_EQ(Row(5).substr(2, 9), "Main menu");
}

TEST_F(SysopTest, ShellThatCannotStartIsReportedLocally) {
  // Without COMSPEC the shell is taken from SHELL, whose path is the one named in the message.
  unsetenv("COMSPEC");
  setenv("SHELL", "/nonexistent/shell", 1);
  console.PressKey(pckey::kEnter);
  port.ClearSent();
  DoorSysopKey(pckey::kF5);  // returns: the session goes on
  EXPECT_NE(console.raw_written.find("Cannot start the shell /nonexistent/shell"),
            std::string::npos);
  // The failure is shown to the sysop alone; the caller still gets the usual message that the
  // sysop is back.
  EXPECT_EQ(port.sent.find("Cannot start"), std::string::npos);
  EXPECT_NE(port.sent.find("I'm back. Thanks for waiting!"), std::string::npos);
}

// ---- Screen save and repaint ----

TEST_F(SysopTest, SaveScreenCells) {
  console.Model().Set(1, 1, Cell{'A', 0x1E});
  console.Model().Set(25, 80, Cell{'Z', 0x8C});
  // 25 rows of 80 cells, row by row: row 25, column 80 is index 24 * 80 + 79 = 1999.
  uint16_t buffer[2000];
  DoorSaveScreen(buffer);
  // The character is the low byte and the attribute the high byte: 65 + 256 * 30 = 7745.
  EXPECT_EQ(buffer[0], 'A' + 256 * 0x1E);
  EXPECT_EQ(buffer[1], ' ' + 256 * 0x07);
  // 35930, above the signed 16-bit range, so the cells have to be unsigned for the attribute's top
  // bit to survive.
  EXPECT_EQ(buffer[1999], 'Z' + 256 * 0x8C);
}

TEST_F(SysopTest, RepaintDrawsRowsOneToTwentyThreeOnBothSides) {
  // Keeps the bar off row 24, so that the check near the end can tell whether the repaint touched
  // it.
  Door().StatusLineOff = 1;
  std::vector<uint16_t> buffer(2000, ' ' + 256 * 0x07);
  auto put = [&](int row, int col, const std::string& s, uint8_t attr) {
    for (size_t i = 0; i < s.size(); ++i)
      buffer[(row - 1) * 80 + col - 1 + i] = static_cast<uint8_t>(s[i]) + 256 * attr;
  };
  put(1, 1, "AB", 0x07);
  put(1, 3, "C", 0x0C);
  put(2, 10, "blink", 0x8E);
  put(23, 75, "end", 0x1F);
  put(24, 1, "bar", 0x70);  // rows 24-25 are not the work area
  DoorRepaintScreen(buffer.data());
  for (int r = 1; r <= 23; ++r) {
    for (int c = 1; c <= 80; ++c) {
      const uint16_t cell = buffer[(r - 1) * 80 + c - 1];
      // ASSERT stops at the first wrong cell instead of reporting up to 1840 of them.
      ASSERT_EQ(console.Model().At(r, c).ch, cell & 0xFF) << r << "," << c;
      ASSERT_EQ(console.Model().At(r, c).attr, cell >> 8) << r << "," << c;
    }
  }
  EXPECT_EQ(Row(24).substr(0, 3), "   ");
  // The caller: the first cell of each new colour goes out alone, the rest as one run.
  EXPECT_NE(port.sent.find("\x1b[1;31;40mC\x1b[0m"), std::string::npos) << port.sent;
  // Attribute 0x8E is bright yellow plus blink. It goes out as two sequences, and as the second
  // has no reset, the brightness set by the first stays on.
  EXPECT_NE(port.sent.find("\x1b[1;33;40m\x1b[5;33;40mb\x1b[0m"), std::string::npos);
  EXPECT_NE(port.sent.find("\x1b[1;33;40m\x1b[5;33;40mlink\x1b[0m"), std::string::npos);
  EXPECT_NE(port.sent.find("\x1b[1;37;44me\x1b[0m"), std::string::npos);
  EXPECT_NE(port.sent.find("\x1b[1;37;44mnd\x1b[0m"), std::string::npos);
}

}  // namespace

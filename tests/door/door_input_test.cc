// DoorInput scripted on the fake clock, the pauses, DoorFlushInput and DoorDelay.
#include <string>
#include <vector>

#include "door_fixture.h"

namespace {

const std::string E = "\x1b";
const std::string R = E + "[0m";

class DoorInputTest : public DoorFixture {
 public:
  // A line input of the game: echo in colour 15 on 0, the prompt empty, at the tracked cursor.
  void Input(int maxLen, int32_t timeout = 0, bool autoEnter = false, bool echo = true) {
    DoorInput({.maxLen = maxLen, .timeout = timeout, .autoEnter = autoEnter, .echo = echo});
  }
  static std::string EchoAt(int row, int col, char c) {
    return E + "[" + std::to_string(row) + ";" + std::to_string(col) + "f" + E + "[1;37;40m" +
           std::string(1, c) + R;
  }
  // The empty prompt each input prints first: positioning and the prompt colour.
  static std::string Prompt(int row, int col) {
    return E + "[" + std::to_string(row) + ";" + std::to_string(col) + "f" + E + "[1;37;40m" + R;
  }
  static size_t Count(const std::string& hay, const std::string& needle) {
    size_t n = 0;
    for (size_t p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1)) ++n;
    return n;
  }
};

TEST_F(DoorInputTest, ScriptedLines) {
  struct Case {
    const char* name;
    std::string typed;
    int maxLen, autoEnter;
    std::string key;
    size_t bells;
  };
  const std::vector<Case> cases = {
      {"line up to Enter", "abc\r", 0, 0, "abc", 0},
      {"Enter on an empty line", "\r", 0, 0, "", 0},
      {"autoEnter ends on the last key", "yz", 1, 1, "y", 0},
      {"overflow rings and refuses", "abc\r", 2, 0, "ab", 1},
      {"overflow rings for each refused key", "abcd\r", 1, 0, "a", 3},
      {"backspace and DEL erase", "ab\bc\x7f\x7f" "d\r", 0, 0, "d", 0},
      {"backspace on an empty line does nothing", "\b\x7fq\r", 0, 0, "q", 0},
      {"bytes above 127 and control characters are ignored", "a\x80\x01\xff\x1b\n\tb\r", 0, 0,
       "ab", 0},
      {"typed -1 is only text", "-1\r", 0, 0, "-1", 0},
      {"the caller's cursor keys are dropped whole", "\x1b[Ax\x1b[1;5Cy\r", 0, 0, "xy", 0},
      {"a late cursor report is dropped whole", "\x1b[24;80Rq\r", 0, 0, "q", 0},
      {"function keys of the Esc O form are dropped", "\x1bOPz\r", 0, 0, "z", 0},
      {"Esc before a plain key drops only the Esc", "\x1bq\r", 0, 0, "q", 0},
      {"code characters are kept as typed", "^x^\r", 0, 0, "^x^", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    port.FlushInput();
    port.ClearSent();
    port.Type(c.typed, clock.MonotonicMs() + 10);
    Input(c.maxLen, 0, c.autoEnter);
    EXPECT_EQ(Door().DoorKey, c.key);
    EXPECT_EQ(Count(port.sent, "\a"), c.bells);
    EXPECT_EQ(port.sent.find('\x80'), std::string::npos);
    EXPECT_EQ(port.sent.find('\xff'), std::string::npos);
  }
}

TEST_F(DoorInputTest, EchoAndLineBreak) {
  Door().CursorRow = 4;
  Door().CursorCol = 10;
  port.Type("ok\r", At(10));
  Input(0);
  EXPECT_EQ(TakeSent(), Prompt(4, 10) + EchoAt(4, 10, 'o') + EchoAt(4, 11, 'k') + "\r\n");
  EXPECT_EQ(console.Model().At(4, 11).ch, 'k');
  EXPECT_EQ(Door().CursorRow, 5);

  // A blind input shows nothing; backspace over it rubs nothing out on the screen.
  port.Type("se\bcret\r", clock.MonotonicMs() + 10);
  Input(0, 0, 0, 0);
  EXPECT_EQ(Door().DoorKey, "scret");
  EXPECT_EQ(TakeSent(), Prompt(5, 1) + "\r\n");

  // After a pause's flag, no line break, once.
  Door().NoNewlineAfterInput = 1;
  port.Type("\r\r", clock.MonotonicMs() + 10);
  Input(0);
  EXPECT_EQ(TakeSent(), Prompt(6, 1));
  Input(0);
  EXPECT_EQ(TakeSent(), Prompt(6, 1) + "\r\n");
}

TEST_F(DoorInputTest, TimeOutGivesMinusOneWithoutLineBreak) {
  clock.waits = 0;
  Door().KeyboardTimeout = 300;  // the input's own time-out comes first
  Input(10, 240);
  // Idle, the loop wakes only for the status refresh (every 30 s), the minute and the time-out.
  EXPECT_LE(clock.waits, 14);
  EXPECT_EQ(Door().DoorKey, "-1");
  EXPECT_EQ(TakeSent(), Prompt(1, 1));
  // Whole seconds past the time-out, as the inactivity limit counts them.
  EXPECT_GE(Elapsed(), 241000);
  EXPECT_LT(Elapsed(), 242000);
  // The time-out counts from the start of the input, typing or not; the text typed is dropped.
  port.Type("abc", clock.MonotonicMs() + 3000);
  Input(10, -5);
  EXPECT_EQ(Door().DoorKey, "-1");
}

TEST_F(DoorInputTest, WrapsAtColumn80AndBackspacesAcrossTheWrap) {
  Door().CursorRow = 5;
  Door().CursorCol = 1;
  const std::string first = std::string(75, 'a') + " ";  // columns 1-76
  port.Type(first + "bcd", At(10));  // "bcd" on 77-79: the column reaches 80
  port.Type("\b\b\b\b\x7fx\r", At(1000));
  Input(0);
  EXPECT_EQ(Door().DoorKey, std::string(75, 'a') + "x");
  const std::string sent = TakeSent();
  // The word is blanked where it stood, the line broken, and the word shown on the next line.
  const std::string wrap = E + "[5;77f" + E + "[1;37;40m   " + R + "\r\n" + E + "[6;1f" + E +
                           "[1;37;40mbcd" + R;
  EXPECT_NE(sent.find(EchoAt(5, 79, 'd') + wrap), std::string::npos);
  // Three rub-outs on row 6, then back to the end of row 5 (after the blank), nothing deleted.
  const std::string back = "\b \b\b \b\b \b" + E + "[5;77f" + E + "[1;37;40m" + R;
  EXPECT_NE(sent.find(back), std::string::npos);
  // DEL takes the blank; x lands on column 76.
  EXPECT_NE(sent.find("\b \b" + EchoAt(5, 76, 'x')), std::string::npos);
}

TEST_F(DoorInputTest, WrappedLinesJoinInOrder) {
  // "12345678" reaches column 79 and moves to the next line with the word it begins.
  const std::string l1 = std::string(70, 'a') + " ";
  port.Type(l1 + "123456789" + std::string(61, 'b') + " end\r", At(10));
  Input(0);
  EXPECT_EQ(Door().DoorKey, l1 + "123456789" + std::string(61, 'b') + " end");
  EXPECT_EQ(Door().CursorRow, 3);
}

TEST_F(DoorInputTest, OneLongWordStaysOnColumn80) {
  port.Type(std::string(85, 'w') + "\r", At(10));
  Input(0);
  EXPECT_EQ(Door().DoorKey, std::string(85, 'w'));
  EXPECT_EQ(Count(port.sent, EchoAt(1, 80, 'w')), 6u);  // the 80th to the 85th
}

TEST_F(DoorInputTest, MaxLenCountsWrappedLines) {
  // The wrap at column 80 leaves 38 b's on the new line; 6 more fit within 85 in all.
  port.Type(std::string(40, 'a') + " " + std::string(50, 'b') + "\r", At(10));
  Input(85);
  EXPECT_EQ(Door().DoorKey, std::string(40, 'a') + " " + std::string(44, 'b'));
  EXPECT_EQ(Count(port.sent, "\a"), 6u);
}

TEST_F(DoorInputTest, ManyWrapsStayBounded) {
  // Thirty lines' worth of short words: the twentieth wrap is the last, the rest stays on the line.
  std::string typed;
  for (int i = 0; i < 600; ++i) typed += "ab ";
  port.Type(typed + "\r", At(10));
  Input(0);
  EXPECT_EQ(Door().DoorKey, typed);
  EXPECT_EQ(Door().CursorRow, 22);
}

TEST_F(DoorInputTest, LocalPlayKeysComeFromTheConsole) {
  UseLocalPlay();
  console.PressKey(pckey::kF1, At(5));  // an extended key is a sysop key, never typed text
  console.TypeText("hi\r", At(10));
  Input(0);
  EXPECT_EQ(Door().DoorKey, "hi");
  EXPECT_EQ(console.Model().At(1, 2).ch, 'i');
}

TEST_F(DoorInputTest, BothSidesTypeIntoOneLine) {
  console.TypeText("x", At(10));
  port.Type("y", At(10));
  port.Type("\r", At(20));
  Input(0);
  EXPECT_EQ(Door().DoorKey, "xy");
}

TEST_F(DoorInputTest, FossilDiscardsStar) {
  Door().FossilMode = 1;
  port.Type("a*b\r", At(10));
  Input(0);
  EXPECT_EQ(Door().DoorKey, "ab");
}

TEST_F(DoorInputTest, CallerHangingUpEndsTheSession) {
  int hookRuns = 0;
  int64_t endedAt = -1;
  DoorSetSessionEndHook([&] { ++hookRuns, endedAt = Elapsed(); });
  port.Type("ab", At(10));
  port.HangUp(At(5000));
  EXPECT_TRUE(EndsSession([&] { Input(0); }));
  EXPECT_EQ(hookRuns, 1);
  EXPECT_EQ(endedAt, 5000);  // noticed the moment it happened
}

TEST_F(DoorInputTest, PausesNeverTimeOutButInactivityEndsThem) {
  Door().KeyboardTimeout = 240;
  int64_t endedAt = -1;
  DoorSetSessionEndHook([&] { endedAt = Elapsed(); });
  EXPECT_TRUE(EndsSession([] { DoorPause(); }));
  // The limit passes after 240 idle seconds; the door then shows its message for a few seconds.
  EXPECT_GT(endedAt, 240000);
  EXPECT_LT(endedAt, 246000);
}

TEST_F(DoorInputTest, PauseForAnAnsiCaller) {
  Door().CursorRow = 10;
  Door().CursorCol = 5;
  port.Type("zz\r", At(10));
  DoorPause();
  EXPECT_EQ(Door().DoorKey, "zz");
  EXPECT_EQ(Door().CursorRow, 10);
  EXPECT_EQ(Door().CursorCol, 5);
  const std::string sent = TakeSent();
  const std::string prompt = E + "[23;26f" + E + "[1;31;40m Press <" + R + E + "[1;37;40m" + E +
                             "[5;37;40mENTER" + R + E + "[1;31;40m> to Continue " + R;
  EXPECT_NE(sent.find(prompt), std::string::npos);
  EXPECT_EQ(sent.find('z'), std::string::npos);  // typed blind
  EXPECT_EQ(sent.find("\r\n"), std::string::npos);
  EXPECT_EQ(Count(sent, E + "[0K"), 2u);  // the prompt line cleared before and after
}

TEST_F(DoorInputTest, PauseForAPlainCaller) {
  UsePlainCaller();
  Door().CursorRow = 10;
  port.Type("\r", At(10));
  DoorPause();
  EXPECT_EQ(TakeSent(), "\r\n" + std::string(27, ' ') + " Press <ENTER> to Continue ");
}

TEST_F(DoorInputTest, PauseOrExitTakesOneKey) {
  port.Type("eX", At(10));
  DoorPauseOrExit();
  EXPECT_EQ(Door().DoorKey, "e");
  const std::string sent = TakeSent();
  EXPECT_NE(sent.find(E + "[23;19f" + E + "[1;31;40m Press (" + R), std::string::npos);
  EXPECT_EQ(sent.find('X'), std::string::npos);

  // Put back where the clearing of row 23 left it, at its start: what follows comes below.
  EXPECT_EQ(Door().CursorRow, 23);
  EXPECT_EQ(Door().CursorCol, 1);

  // A plain caller: clearing row 23 puts the tracked cursor there, so no line break comes first,
  // and the prompt's own line break on row 23 scrolls the caller twice.
  UsePlainCaller();
  Door().CursorRow = 5;
  DoorPauseOrExit();
  EXPECT_EQ(Door().DoorKey, "X");
  EXPECT_EQ(TakeSent(),
            std::string(20, ' ') + "Press (ENTER) to Continue or (E) to Exit\r\n\r\n");
}

TEST_F(DoorInputTest, FlushInputPicksTheSide) {
  for (int which : {1, 2, 3}) {
    SCOPED_TRACE(which);
    port.Type("p", clock.MonotonicMs());
    console.TypeText("k", clock.MonotonicMs());
    DoorFlushInput(which);
    EXPECT_EQ(port.CharsWaiting(), which == 2);
    EXPECT_EQ(console.KeyWaiting(), which == 1);
    port.FlushInput();
    console.FlushKeys();
  }
}

TEST_F(DoorInputTest, DelaySleeps) {
  DoorDelay(0);
  DoorDelay(-3);
  EXPECT_EQ(Elapsed(), 0);
  DoorDelay(3);
  EXPECT_EQ(Elapsed(), 3000);
  // Keys typed during a delay neither end it nor are taken; the wait stays a wait.
  port.Type("k", At(3500));
  clock.waits = 0;
  DoorDelay(2);
  EXPECT_EQ(Elapsed(), 5000);
  EXPECT_LE(clock.waits, 6);
  EXPECT_EQ(port.GetChar(), 'k');
}

}  // namespace

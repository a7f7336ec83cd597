// Screen files with paging, and raw files.
#include <string>
#include <vector>

#include "door_fixture.h"

namespace {

const std::string E = "\x1b";
const std::string R = E + "[0m";
const std::string kClear = E + "[1;37;40m" + E + "[2J" + E + "[H";

class ScreenFileTest : public DoorFixture {
 public:
  // A screen file of `n` numbered lines, written with CR LF.
  void WriteLines(const std::string& name, int n) {
    std::string text;
    for (int i = 1; i <= n; ++i) text += "line " + std::to_string(i) + "\r\n";
    WriteFile(name, text);
  }
  static size_t Count(const std::string& hay, const std::string& needle) {
    size_t n = 0;
    for (size_t p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1)) ++n;
    return n;
  }
  static std::string Line(int i) { return "line " + std::to_string(i) + "\r\n"; }
};

const std::string kPausePrompt = "Press (";

TEST_F(ScreenFileTest, PagingAfter21Lines) {
  struct Case {
    int lines;
    std::string typed;      // what the caller answers at the pause
    size_t pauses, clears;  // clears include the one before the first line
    int lastShown, rowAfter;
  };
  const std::vector<Case> cases = {
      {20, "", 0, 1, 20, 21},
      {21, "\r", 1, 2, 21, 1},   // paused after the 21st line, then cleared
      {21, "e", 1, 1, 21, 23},   // "E" in either case stops without clearing, at row 23
      {22, "\r", 1, 2, 22, 2},   // the 22nd line on the cleared screen
      {43, "\r\r", 2, 3, 43, 2},
      {43, "E", 1, 1, 21, 23},   // stopped: line 22 never shown
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lines) + " lines, answer " + c.typed);
    port.FlushInput();
    port.ClearSent();
    WriteLines("vorn.011", c.lines);
    port.Type(c.typed, clock.MonotonicMs());
    DoorShowFile("vorn.011", 0, 1);
    const std::string sent = port.sent;
    EXPECT_EQ(sent.substr(0, kClear.size()), kClear);
    EXPECT_EQ(Count(sent, kPausePrompt), c.pauses);
    EXPECT_EQ(Count(sent, E + "[2J"), c.clears);
    EXPECT_NE(sent.find(Line(c.lastShown)), std::string::npos);
    EXPECT_EQ(sent.find(Line(c.lastShown + 1)), std::string::npos);
    EXPECT_EQ(Door().CursorRow, c.rowAfter);
  }
}

TEST_F(ScreenFileTest, LinesReachBothScreens) {
  WriteFile("vorna.002", "first\r\nsecond\n");
  UsePlainCaller();
  DoorShowFile("vorna.002", 0, 1);
  // No NUL padding after a line: a PC-like terminal would draw it as a cell.
  EXPECT_EQ(TakeSent(), "\ffirst\r\nsecond\r\n");
  EXPECT_EQ(console.Model().RowText(1).substr(0, 6), "first ");
  EXPECT_EQ(console.Model().RowText(2).substr(0, 7), "second ");
  EXPECT_EQ(console.Model().At(1, 1).attr, 0x0F);
}

TEST_F(ScreenFileTest, PositionedAnsiGoesInOnePiece) {
  // Thirty lines, one of them moving the cursor: no paging, no line breaks, nothing after them.
  std::string text, joined;
  for (int i = 1; i <= 30; ++i) {
    const std::string line = i == 7 ? E + "[5C" + E + "[c" + "x" : "row" + std::to_string(i);
    text += line + "\r\n";
    joined += line;
  }
  WriteFile("vorn.020", text);
  DoorShowFile("vorn.020", 0, 1);
  EXPECT_EQ(TakeSent(), kClear + joined);
  EXPECT_EQ(Door().CursorRow, 23);

  // The lower-case form counts too, since the lines are upper-cased for the test; a movement
  // with a count ("[3C") is not one of the sequences looked for.
  WriteFile("vorn.021", "a" + E + "[d\r\nb\r\n");
  DoorShowFile("vorn.021", 0, 1);
  EXPECT_EQ(TakeSent(), kClear + "a" + E + "[db");
  EXPECT_EQ(Door().CursorRow, 2);
  WriteFile("vorn.022", "a" + E + "[3C\r\nb\r\n");
  DoorShowFile("vorn.022", 0, 1);
  EXPECT_EQ(TakeSent(), kClear + "a" + E + "[3C\r\nb\r\n");
}

TEST_F(ScreenFileTest, ModeAndPauseAfter) {
  WriteFile("vorn.005", "only\r\n");
  DoorPrint("keep", {.row = 1, .col = 10});
  port.ClearSent();
  port.Type("\r", At(0));
  DoorShowFile("vorn.005", 1, 0);
  const std::string sent = TakeSent();
  EXPECT_EQ(sent.find(E + "[2J"), std::string::npos);  // mode 0 clears nothing
  EXPECT_EQ(sent.substr(0, 6), E + "[1;1f");
  EXPECT_NE(sent.find("ENTER"), std::string::npos);      // the pause afterwards
  EXPECT_EQ(console.Model().RowText(1).substr(0, 13), "only     keep");
}

TEST_F(ScreenFileTest, MissingFileAndNamesWithoutCase) {
  DoorShowFile("  vorn.404 ", 0, 1);
  const std::string sent = TakeSent();
  EXPECT_NE(sent.find("File not found!" + R + "\a"), std::string::npos);
  EXPECT_NE(sent.find(E + "[2;32f" + E + "[1;31;40m"), std::string::npos);  // centred, red
  EXPECT_EQ(Elapsed(), 2000);

  WriteFile("Vorn.030", "found\r\n");
  DoorShowFile(" VORN.030  ", 0, 1);
  EXPECT_NE(TakeSent().find("found"), std::string::npos);

  std::filesystem::create_directory("vorn.031");  // a directory is no screen file
  DoorShowFile("vorn.031", 0, 1);
  EXPECT_NE(TakeSent().find("File not found!"), std::string::npos);
}

TEST_F(ScreenFileTest, DamagedFilesAreShown) {
  std::string text = std::string("nul\0in\0line", 11) + "\r\n" + std::string(5000, 'L') + "\r\n";
  for (int i = 3; i <= 1000; ++i) text += "l" + std::to_string(i) + "\n";
  WriteFile("vorn.099", text);
  port.Type(std::string(60, '\r'), At(0));
  DoorShowFile("vorn.099", 0, 1);
  const std::string sent = TakeSent();
  EXPECT_NE(sent.find(std::string("nul\0in\0line", 11)), std::string::npos);
  EXPECT_NE(sent.find(std::string(5000, 'L')), std::string::npos);
  EXPECT_NE(sent.find("l1000\r\n"), std::string::npos);
  EXPECT_EQ(Count(sent, kPausePrompt), 47u);  // 1000 lines: a pause after every 21
}

TEST_F(ScreenFileTest, RawFileSentWhole) {
  for (size_t size : {size_t{1}, size_t{255}, size_t{256}, size_t{257}, size_t{600}}) {
    SCOPED_TRACE(size);
    std::string data;
    for (size_t i = 0; i < size; ++i) data += static_cast<char>('a' + i % 26);
    WriteFile("anim.ans", data);
    port.ClearSent();
    console.raw_written.clear();
    DoorShowRaw("anim.ans", 0, 1);
    EXPECT_EQ(port.sent, data);  // the last byte included
    EXPECT_EQ(console.raw_written, data);
  }
  WriteFile("empty.ans", "");
  port.ClearSent();
  DoorShowRaw("empty.ans", 0, 1);
  EXPECT_EQ(port.sent, "");
  DoorShowRaw("nothere.ans", 0, 1);
  EXPECT_NE(TakeSent().find("File not found!"), std::string::npos);
}

TEST_F(ScreenFileTest, RawFileStopsOnAKeyAndWaitsWhenAsked) {
  WriteFile("anim.ans", std::string(600, 'z'));
  port.Type("Q", At(0));
  DoorShowRaw("anim.ans", 0, 0);
  EXPECT_EQ(TakeSent(), "");

  // Pause mode 2: other keys do not end the wait; a blank does.
  port.Type("ab ", At(5000));
  DoorShowRaw("anim.ans", 2, 1);
  EXPECT_EQ(TakeSent(), std::string(600, 'z'));
  EXPECT_GE(Elapsed(), 5000);
  EXPECT_FALSE(port.CharsWaiting());
}

}  // namespace

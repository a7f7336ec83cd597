// The terminal detection against scripted terminals: what each kind of terminal is sent and when,
// what the door concludes, and the UTF-8 probe that chooses the caller's character set.
#include <memory>
#include <string>
#include <vector>

#include "door/door_output.h"
#include "door_fixture.h"

namespace {

// Runs DoorDetectTerminal on the fake clock against answers scripted into a memory port, then
// checks the modes left in the door state, the writes with their moments and the time taken.
// Detect() builds a new port and character-set filter for each run, while the door state and the
// running clock are shared by the cases of a test. The door writes to the filter, which passes the
// bytes on to the port: the port shows what the caller gets, the filter holds the chosen character
// set.
const std::string E = "\x1b";
const std::string kRipQuery = E + "[!", kCursorQuery = E + "[6n";

// The memory port keeping each write apart, with the moment it was made.
class WritesPort : public MemoryPort {
 public:
  // The defaulted comparison lets EXPECT_EQ compare whole lists, so an extra, missing or mistimed
  // write fails a case.
  struct Write {
    int64_t at;
    std::string bytes;
    bool operator==(const Write&) const = default;
  };
  void Send(std::string_view text) override {
    // Nothing is recorded on a closed port or after a hang-up, but the base class gets the call
    // either way.
    if (IsOpen() && !CarrierLost()) writes.push_back({GetClock().MonotonicMs(), std::string(text)});
    MemoryPort::Send(text);
  }
  std::vector<Write> writes;
};

// Found by GoogleTest through argument-dependent lookup; a cursor query at the start prints as {0,
// "\e[6n"}.
void PrintTo(const WritesPort::Write& w, std::ostream* os) {
  *os << "{" << w.at << ", \"";
  // Unsigned, or a byte such as 0xc3 could be negative, pass for a control character and print as
  // ffffffc3.
  for (unsigned char c : w.bytes) {
    if (c == 0x1b) *os << "\\e";
    else if (c < 0x20 || c >= 0x7f) *os << "\\x" << std::hex << int(c) << std::dec;
    else *os << c;
  }
  *os << "\"}";
}

struct Reply {
  int64_t at;  // milliseconds after the detection began
  std::string bytes;
};

class DetectTest : public DoorFixture {
 public:
  // The base SetUp comes first because its ConnectCaller() sets AnsiMode to -1, which would undo
  // the 0.
  void SetUp() override {
    DoorFixture::SetUp();
    Door().AnsiMode = 0;  // as a drop file of a plain caller says
  }
  // Runs the detection against a terminal giving `replies`, behind the character-set filter set
  // to `charset`; the writes' moments are made relative to the start.
  void Detect(int ripDetect, const std::vector<Reply>& replies, CallerCharset charset) {
    // Port and filter are members because Door().port still points at the filter after Detect()
    // returns, and tests go on printing through it.
    wire = std::make_unique<WritesPort>();
    wire->Open();
    filter = WithCallerCharset(*wire, charset);
    DoorState& d = Door();
    d.port = filter.get();
    // Reset for each run, so that a mode found in an earlier case cannot pass for this one's
    // result.
    d.AnsiMode = 0;
    d.RipMode = 0;
    d.RipDetect = ripDetect;
    start = clock.MonotonicMs();
    wire->Type("stale", start);  // waiting before the query: discarded
    for (const Reply& r : replies) wire->Type(r.bytes, start + r.at);
    DoorDetectTerminal();
    for (auto& w : wire->writes) w.at -= start;
  }
  int64_t Took() { return clock.MonotonicMs() - start; }

  std::unique_ptr<WritesPort> wire;
  std::unique_ptr<Port> filter;
  int64_t start = 0;
};

// A cursor report ends the detection at its own moment. Silence brings a second cursor query at
// 2000 ms, without the RIP query, and the end at 4000.
TEST_F(DetectTest, Terminals) {
  const std::string both = kRipQuery + kCursorQuery;
  struct Case {
    const char* name;
    int ripDetect;
    std::vector<Reply> replies;
    int ansi, rip;
    std::vector<WritesPort::Write> writes;
    int64_t took;
  };
  // RIP text must come early and before the cursor report: at 100 ms it counts even if the report
  // follows at 1200 or never, at 1500 it does not. A report needs both numbers, so "[;R" and "[5R"
  // are noise.
  const std::vector<Case> cases = {
      {"answers at once", 1, {{3, E + "[3;41R"}}, -1, 0, {{0, both}}, 3},
      {"answers RIP at once", 1, {{3, "RIPSCRIP015400" + E + "[3;41R"}}, -1, 1, {{0, both}}, 3},
      {"answers RIP, then the cursor", 1, {{100, "RIPSCRIP015400"}, {1200, E + "[5;5R"}}, -1, 1,
       {{0, both}}, 1200},
      {"RIP text after the cursor report", 1, {{3, E + "[5;5R" + "RIPSCRIP"}}, -1, 0,
       {{0, both}}, 3},
      {"answers late: RIP past its window", 1, {{1500, "RIPSCRIP015400" + E + "[5;5R"}}, -1, 0,
       {{0, both}}, 1500},
      {"answers the second query", 0, {{2500, E + "[3;1R"}}, -1, 0,
       {{0, kCursorQuery}, {2000, kCursorQuery}}, 2500},
      {"answers in pieces", 0, {{50, E + "[1"}, {80, "2;40R"}}, -1, 0, {{0, kCursorQuery}}, 80},
      {"RIP only", 1, {{100, "RIPSCRIP015400"}}, 0, 1, {{0, both}, {2000, kCursorQuery}}, 4000},
      {"never answers", 1, {}, 0, 0, {{0, both}, {2000, kCursorQuery}}, 4000},
      {"never answers, no RIP asked", 0, {}, 0, 0, {{0, kCursorQuery}, {2000, kCursorQuery}},
       4000},
      {"garbage", 0, {{10, "[[[x"}, {2100, "noise[;R" + E + "[5R"}}, 0, 0,
       {{0, kCursorQuery}, {2000, kCursorQuery}}, 4000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Detect(c.ripDetect, c.replies, CallerCharset::kCp437);  // a set character set: no probe
    EXPECT_EQ(Door().AnsiMode, c.ansi);
    EXPECT_EQ(Door().RipMode, c.rip);
    EXPECT_EQ(wire->writes, c.writes);
    EXPECT_EQ(Took(), c.took);
    EXPECT_FALSE(filter->CharsWaiting());  // the rest of the answers is discarded
  }
}

// The bytes c3 a2 are one character in UTF-8 but two in CP437, so a cursor that started at column
// 41 is reported at 42 or at 43.
TEST_F(DetectTest, Utf8Probe) {
  const std::string first = kRipQuery + kCursorQuery;
  const std::string probeAt41 = E + "[3;41H\xc3\xa2" + kCursorQuery;
  // Two blanks cover both columns a CP437 terminal may have filled; the cursor then returns to
  // where it was reported.
  const std::string tidyAt41 = E + "[3;41H" + E + "[0m  " + E + "[3;41H";
  struct Case {
    const char* name;
    std::vector<Reply> replies;
    CallerCharset chosen;
    std::vector<WritesPort::Write> writes;
    int64_t took;
  };
  // At columns 79 and 80 the probe moves to column 1, so only an answer of column 2 means UTF-8,
  // and the tidying ends at the original column. An unanswered probe sent at 3 ms is given up 2000
  // ms later, at 2003.
  const std::vector<Case> cases = {
      {"UTF-8 terminal: one column on", {{3, E + "[3;41R"}, {6, E + "[3;42R"}},
       CallerCharset::kUtf8, {{0, first}, {3, probeAt41}, {6, tidyAt41}}, 6},
      {"CP437 terminal: two columns on", {{3, E + "[3;41R"}, {6, E + "[3;43R"}},
       CallerCharset::kCp437, {{0, first}, {3, probeAt41}, {6, tidyAt41}}, 6},
      {"no movement", {{3, E + "[3;41R"}, {6, E + "[3;41R"}}, CallerCharset::kCp437,
       {{0, first}, {3, probeAt41}, {6, tidyAt41}}, 6},
      {"another row", {{3, E + "[3;41R"}, {6, E + "[4;42R"}}, CallerCharset::kCp437,
       {{0, first}, {3, probeAt41}, {6, tidyAt41}}, 6},
      {"no answer to the probe", {{3, E + "[3;41R"}}, CallerCharset::kCp437,
       {{0, first}, {3, probeAt41}, {2003, tidyAt41}}, 2003},
      {"report at column 80: probed at column 1", {{3, E + "[24;80R"}, {6, E + "[24;2R"}},
       CallerCharset::kUtf8,
       {{0, first}, {3, E + "[24;1H\xc3\xa2" + kCursorQuery},
        {6, E + "[24;1H" + E + "[0m  " + E + "[24;80H"}},
       6},
      {"report at column 79: probed at column 1", {{3, E + "[2;79R"}, {6, E + "[2;80R"}},
       CallerCharset::kCp437,
       {{0, first}, {3, E + "[2;1H\xc3\xa2" + kCursorQuery},
        {6, E + "[2;1H" + E + "[0m  " + E + "[2;79H"}},
       6},
      {"RIP terminal: never probed", {{3, "RIPSCRIP015400" + E + "[3;41R"}},
       CallerCharset::kCp437, {{0, first}}, 3},
      {"no cursor report: never probed", {}, CallerCharset::kCp437,
       {{0, first}, {2000, kCursorQuery}}, 4000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Detect(1, c.replies, CallerCharset::kAuto);
    EXPECT_EQ(filter->Charset(), c.chosen);
    EXPECT_EQ(wire->writes, c.writes);
    EXPECT_EQ(Took(), c.took);
    EXPECT_FALSE(filter->CharsWaiting());
  }
}

// The report at column 41 would lead to a probe under kAuto, so the single write shows that the
// setting alone prevents it.
TEST_F(DetectTest, ACharacterSetTheSysopSetIsNeverProbed) {
  for (CallerCharset set : {CallerCharset::kCp437, CallerCharset::kUtf8}) {
    Detect(1, {{3, E + "[3;41R"}}, set);
    EXPECT_EQ(filter->Charset(), set);
    EXPECT_EQ(wire->writes, (std::vector<WritesPort::Write>{{0, kRipQuery + kCursorQuery}}));
  }
}

// After the probe chose UTF-8 the door still lays out one CP437 byte per column; only the
// caller's bytes change, and the local screen keeps its CP437 cells.
TEST_F(DetectTest, AUtf8CallerGetsTheSameLayoutInUtf8) {
  Detect(0, {{3, E + "[3;41R"}, {6, E + "[3;42R"}}, CallerCharset::kAuto);
  ASSERT_EQ(filter->Charset(), CallerCharset::kUtf8);
  // Drops the queries and the probe, leaving only the bytes of the print below.
  wire->ClearSent();
  DoorPrint("\xda\xc4\xbf", {.row = 5, .col = 10});
  EXPECT_EQ(wire->sent, E + "[5;10f" + E + "[1;37;40m\u250c\u2500\u2510" + E + "[0m");
  // Three columns on from 10, although the three characters take nine bytes in UTF-8.
  EXPECT_EQ(Door().CursorCol, 13);
  EXPECT_EQ(console.Model().At(5, 11).ch, 0xc4);
  // Typed UTF-8 never reaches the input; the keys around it do.
  wire->Type("\xc3\xa9y\r", clock.MonotonicMs());
  DoorInput({.maxLen = 5, .echo = true});
  EXPECT_EQ(Door().DoorKey, "y");
}

TEST_F(DetectTest, NoCursorReportKeepsTheDropFilesAnsiMode) {
  for (const char* reply : {"", "noise R ;;", "RIP"}) {
    SCOPED_TRACE(reply);
    // Silence leaves 0 as 0 in the table above and -1 as -1 here: without a report the earlier
    // value stands.
    Door().AnsiMode = -1;
    port.FlushInput();
    port.Type(reply, clock.MonotonicMs() + 100);
    DoorDetectTerminal();
    EXPECT_EQ(Door().AnsiMode, -1);
  }
}

TEST_F(DetectTest, LocalPlaySendsNothing) {
  // The port stays attached, so the empty output below comes from LocalOnly and not from a lack of
  // a channel.
  Door().LocalOnly = 1;
  DoorDetectTerminal();
  EXPECT_EQ(Door().AnsiMode, -1);
  EXPECT_EQ(TakeSent(), "");
  EXPECT_EQ(Elapsed(), 0);
}

TEST_F(DetectTest, HangUpEndsTheWait) {
  for (int64_t at : {300, 2500}) {  // during the first query; while the probe is out
    SCOPED_TRACE(at);
    wire = std::make_unique<WritesPort>();
    wire->Open();
    filter = WithCallerCharset(*wire, CallerCharset::kAuto);
    Door().port = filter.get();
    const int64_t t0 = clock.MonotonicMs();
    // With the hang-up at 300 this report comes too late; with 2500 it starts the probe, whose
    // wait must then end at 2500 and not run its full time.
    wire->Type(E + "[1;1R", t0 + 2000);
    wire->HangUp(t0 + at);
    DoorDetectTerminal();
    EXPECT_EQ(clock.MonotonicMs() - t0, at);
    EXPECT_EQ(filter->Charset(), CallerCharset::kCp437);
  }
}

}  // namespace

// CALLINFO.BBS: speed codes, ports, node lines, and the 36 lines written back.
#include "door/dropfile_test_util.h"

namespace {

// Element n-1 holds line n of the file, while WithLines takes the line number itself, so {29,
// "COM0"} replaces "COM1" at index 28. Fillers such as "x12" carry their own line number, so a
// line that is lost or shifted shows up in the write-back.
const std::vector<std::string> kCallInfo = {
    "JOHN SMITH", "0", "Springfield", "30", "60", "COLOR", "secret", "42", "5", "555-1234", // 1-10
    "14:30 PM", "x12", "1", "2", "3", "4", "x17", "12/31/99", "x19", "x20",                // 11-20
    "x21", "17", "23", "x24", "11", "22", "x27", "REMOTE", "COM1", "x30",                  // 21-30
    "38400", "x32", "V.42BIS/MNP", "x34", "4", "x36"};                                     // 31-36

class CallInfoTest : public DropFileTest {};

TEST_F(CallInfoTest, SpeedCodes) {
  const struct {
    const char* code;
    const char* baud;
  } rows[] = {{"0", "2400"}, {"1", "300"},   {"2", "1200"},  {"3", "9600"},
              {"4", "19200"}, {"5", "LOCAL"}, {"6", "6"},     {"38400", "38400"}};
  for (const auto& r : rows) {
    DoorState d;
    ParseCallInfo(JoinLines(WithLines(kCallInfo, {{2, r.code}})), d);
    EXPECT_EQ(d.BaudRate, r.baud) << r.code;
  }
}

TEST_F(CallInfoTest, CallerFields) {
  DoorState d;
  ParseCallInfo(JoinLines(kCallInfo, "\n"), d);
  EXPECT_EQ(d.UserName, "JOHN SMITH");
  EXPECT_EQ(d.SecurityLevel, 30);
  EXPECT_EQ(d.TimeAllowed, 60);
  EXPECT_EQ(d.ColourMode, -1);
  EXPECT_EQ(d.UserRecord, 42);
  EXPECT_EQ(d.MinutesUsed, 5);
  EXPECT_EQ(d.LogonTime, "14:30");
  // Only the clock part of "14:30 PM" counts: 14 * 60 + 30 = 870.
  EXPECT_EQ(d.LogonMinute, 870);
  EXPECT_EQ(d.LastCallDate, "12-31-99");
  EXPECT_EQ(d.TimesOn, 17);
  EXPECT_EQ(d.PageLength, 23);
  EXPECT_EQ(d.Uploads, 11);
  EXPECT_EQ(d.Downloads, 22);
  EXPECT_EQ(d.ComPort, 1);
  EXPECT_EQ(d.DteRate, "38400");
  EXPECT_EQ(d.ErrorCorrected, -1);
  EXPECT_EQ(d.NodeNumber, 4);
  EXPECT_EQ(d.LocalDisplay, -1);
}

TEST_F(CallInfoTest, PortsAndNodes) {
  const struct {
    std::map<int, std::string> lines;
    int port;
    const char* baud;
    int node;
  } rows[] = {
      {{{29, "COM0"}}, 0, "LOCAL", 4},
      {{{29, "COM16"}}, 0, "LOCAL", 4},
      {{{29, "COM15"}}, 15, "2400", 4},
      {{{28, "local"}}, 1, "LOCAL", 4},
      {{{35, ""}}, 1, "2400", 1},
      {{{35, "0"}}, 1, "2400", 1},
  };
  for (const auto& r : rows) {
    DoorState d;
    ParseCallInfo(JoinLines(WithLines(kCallInfo, r.lines)), d);
    EXPECT_EQ(d.ComPort, r.port);
    EXPECT_EQ(d.BaudRate, r.baud);
    EXPECT_EQ(d.NodeNumber, r.node);
  }
}

TEST_F(CallInfoTest, WriteBackKeepsEveryLine) {
  DoorState d;
  ParseCallInfo(JoinLines(WithLines(kCallInfo, {{2, "6"}, {13, "07"}, {14, "2x"}})), d);
  d.TimeLeft = 41;
  d.MinutesUsed = 19;
  d.SecurityLevel = 35;
  EXPECT_EQ(BuildCallInfo(d),
            "JOHN SMITH\r\n6\r\nSpringfield\r\n35\r\n41\r\nCOLOR\r\nsecret\r\n42\r\n19\r\n"
            "555-1234\r\n14:30 PM\r\nx12\r\n7\r\n2\r\n3\r\n4\r\nx17\r\n12/31/99\r\nx19\r\n"
            "x20\r\nx21\r\n17\r\n23\r\nx24\r\n11\r\n22\r\nx27\r\nREMOTE\r\nCOM1\r\nx30\r\n"
            "38400\r\nx32\r\nV.42BIS/MNP\r\nx34\r\n4\r\nx36\r\n");
}

TEST_F(CallInfoTest, SpeedWrittenBackAsTheBbsWroteIt) {
  // A host's local port makes the reader call the session local; the speed code the BBS wrote
  // still goes back unchanged.
  const struct {
    std::map<int, std::string> lines;
    // A plain speed goes back as its code, so 19200 becomes 4.
    const char* line2;
  } rows[] = {{{{29, "COM0"}}, "0"}, {{{28, "LOCAL"}, {2, "3"}}, "3"}, {{{2, "5"}}, "5"},
              {{{2, "19200"}}, "4"}};
  for (const auto& r : rows) {
    DoorState d;
    ParseCallInfo(JoinLines(WithLines(kCallInfo, r.lines)), d);
    const std::string out = BuildCallInfo(d);
    EXPECT_EQ(out.substr(12, out.find("\r\n", 12) - 12), r.line2);
  }
}

}  // namespace

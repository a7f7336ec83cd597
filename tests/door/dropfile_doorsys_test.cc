// DOOR.SYS and USERINFO.DAT: the variants hosts write, and the files written back.
#include <set>

#include "door/dropfile_test_util.h"

namespace {

// A complete 52-line DOOR.SYS, decoded by hand.
const std::vector<std::string> kDoorSys = {
    "COM1:", "38400", "8", "3", "38400", "Y", "N", "N", "Y", "JOHN SMITH",           // 1-10
    "Springfield, IL", "555-123-4567", "555-765-4321", "SECRET", "50", "123",         // 11-16
    "12/31/99", "3600", "60", "GR", "24", "Y", "1,2,3", "7", "12/31/99", "42",        // 17-26
    "Z", "10", "20", "1500", "99999", "C:\\BBS\\FILES", "SYSOP NOTE", "MAIL", "0",    // 27-35
    "0", "0", "Y", "X", "Y", "100K", "2048", "01/01/99", "14:30", "09:00", "1", "2",  // 36-47
    "3", "4", "ZMODEM", "5", "6"};                                                     // 48-52

class DoorSysTest : public DropFileTest {};

// Each row parses kDoorSys with the listed lines replaced; an empty map leaves it as it stands.
// The expectations at the end of the loop body are the same for every row, so a variant in one
// line must not disturb the name, node, time or level.
TEST_F(DoorSysTest, HostVariantsGiveTheCallerFields) {
  struct Row {
    std::map<int, std::string> lines;
    int port;
    const char* baud;
    int colour;
    const char* last_call;
    int logon_minute;
  };
  const Row rows[] = {
      {{}, 1, "38400", -1, "12-31-99", 870},
      {{{1, "COM0:"}}, 0, "LOCAL", -1, "12-31-99", 870},
      {{{1, "COM0"}, {2, "57600"}}, 0, "LOCAL", -1, "12-31-99", 870},  // WWIV, no colon
      {{{1, "COM2"}, {2, "57600"}}, 2, "57600", -1, "12-31-99", 870},
      {{{1, "COM16:"}}, 0, "LOCAL", -1, "12-31-99", 870},
      {{{1, "local"}}, 0, "LOCAL", -1, "12-31-99", 870},
      {{{20, "NG"}}, 1, "38400", 0, "12-31-99", 870},
      {{{20, "rip"}}, 1, "38400", -1, "12-31-99", 870},
      {{{17, "01-01-1971"}}, 1, "38400", -1, "01-01-71", 870},
      {{{44, "02:30"}}, 1, "38400", -1, "12-31-99", 150},  // a 12-hour clock
      {{{44, ""}}, 1, "38400", -1, "12-31-99", 600},       // now: 10:00
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(JoinLines(WithLines(kDoorSys, r.lines), "|").substr(0, 60));
    DoorState d;
    // Ended by a bare LF here, while the tests that use the default of JoinLines feed CR LF, so
    // the parser has to take both.
    ParseDoorSys(JoinLines(WithLines(kDoorSys, r.lines), "\n"), d);
    EXPECT_EQ(d.ComPort, r.port);
    EXPECT_EQ(d.BaudRate, r.baud);
    EXPECT_EQ(d.ColourMode, r.colour);
    EXPECT_EQ(d.LastCallDate, r.last_call);
    EXPECT_EQ(d.LogonMinute, r.logon_minute);
    EXPECT_EQ(d.UserName, "JOHN SMITH");
    EXPECT_EQ(d.NodeNumber, 3);
    EXPECT_EQ(d.TimeAllowed, 60);
    EXPECT_EQ(d.SecurityLevel, 50);
  }
}

TEST_F(DoorSysTest, FlagsAndCounts) {
  DoorState d;
  ParseDoorSys(JoinLines(kDoorSys), d);
  EXPECT_EQ(d.DteRate, "38400");
  EXPECT_EQ(d.LocalDisplay, -1);
  EXPECT_EQ(d.PrinterOn, 0);
  EXPECT_EQ(d.PageBell, 0);
  EXPECT_EQ(d.CallerAlarm, -1);
  EXPECT_EQ(d.TimesOn, 123);
  EXPECT_EQ(d.PageLength, 24);
  EXPECT_EQ(d.UserRecord, 42);
  EXPECT_EQ(d.Uploads, 10);
  EXPECT_EQ(d.Downloads, 20);
  // Yes is 1 in this field, not the -1 of the flags above.
  EXPECT_EQ(d.ErrorCorrected, 1);
  EXPECT_EQ(d.GraphicsText, "GR");
  EXPECT_EQ(d.LogonTime, "14:30");
}

TEST_F(DoorSysTest, WriteBackOfTheFullForm) {
  DoorState d;
  ParseDoorSys(JoinLines(WithLines(kDoorSys, {{1, "LOCAL"}})), d);
  // What the session changed: time left, a level raised, the local display off, a toggle on.
  d.TimeLeft = 45;
  d.SecurityLevel = 60;
  d.LocalDisplay = 0;
  d.PrinterOn = -1;
  const std::string expected =
      "COM0:\r\n38400\r\n8\r\n3\r\n38400\r\nN\r\nY\r\nN\r\nY\r\nJOHN SMITH\r\n"
      "Springfield, IL\r\n555-123-4567\r\n555-765-4321\r\nSECRET\r\n60\r\n123\r\n"
      "12-31-99\r\n3600\r\n45\r\nGR\r\n24\r\nY\r\n1,2,3\r\n7\r\n12/31/99\r\n42\r\n"
      "Z\r\n10\r\n20\r\n1500\r\n99999\r\nC:\\BBS\\FILES\r\nSYSOP NOTE\r\nMAIL\r\n0\r\n"
      "0\r\n0\r\nY\r\nX\r\nY\r\n100\r\n2048\r\n01/01/99\r\n14:30\r\n09:00\r\n1\r\n2\r\n"
      "3\r\n4\r\nZMODEM\r\n5\r\n6\r\n";
  EXPECT_EQ(BuildDoorSys(d), expected);
}

// Both values are above 32767, the limit of the fields in the next test, and must neither overflow
// nor be cut short.
TEST_F(DoorSysTest, CountsAbove16BitsGoBackAsTheyWere) {
  DoorState d;
  ParseDoorSys(JoinLines(WithLines(kDoorSys, {{15, "40000"}, {42, "99999"}})), d);
  EXPECT_EQ(d.SecurityLevel, 40000);
  const std::string out = BuildDoorSys(d);
  EXPECT_NE(out.find("\r\n40000\r\n123\r\n12-31-99\r\n"), std::string::npos);
  EXPECT_NE(out.find("\r\n100\r\n99999\r\n01/01/99\r\n"), std::string::npos);
}

// The caller fields that are 16-bit take -32768 to 32767; one more is error 6 (overflow).
TEST_F(DoorSysTest, SixteenBitFieldsBeyondTheirRangeAreOverflow) {
  const struct {
    int line;
    const char* field;
    // A pointer to member lets one loop read a different field of DoorState for each row, through
    // d.*f.member.
    int DoorState::*member;
  } fields[] = {
      {1, "port", &DoorState::ComPort},          {4, "node", &DoorState::NodeNumber},
      {16, "times on", &DoorState::TimesOn},     {19, "time allowed", &DoorState::TimeAllowed},
      {21, "page length", &DoorState::PageLength}, {26, "user record", &DoorState::UserRecord},
  };
  for (const auto& f : fields) {
    SCOPED_TRACE(f.field);
    const std::string prefix = f.line == 1 ? "COM" : "";
    // Both ends of the range must parse without an exception; for the port that is the whole
    // check, since the value itself is not compared.
    for (const char* v : {"32767", "-32768"}) {
      DoorState d;
      ParseDoorSys(JoinLines(WithLines(kDoorSys, {{f.line, prefix + v}})), d);
      if (f.line != 1) {  // port 32767 is no COM port
        EXPECT_EQ(d.*f.member, std::stoi(v));
      }
    }
    for (const char* v : {"32768", "70000", "-32769"}) {
      DoorState d;
      const std::string text = JoinLines(WithLines(kDoorSys, {{f.line, prefix + v}}));
      try {
        ParseDoorSys(text, d);
        // Reached when the parser did not throw, which would mean the value was accepted.
        ADD_FAILURE() << v << " was taken";
      } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number, 6) << v;
        EXPECT_EQ(e.location, droploc::kDoorSys) << v;
      }
    }
  }
  // USERINFO.DAT's minutes the same way.
  DoorState d;
  EXPECT_THROW(ParseUserInfo(JoinLines(WithLines({}, {{8, "40000"}})), d), RuntimeError);
}

TEST_F(DoorSysTest, ShortFormsEndBeforeAnEmptyLine33Or34) {
  // The 31-line form, padded by some hosts with blank lines.
  std::vector<std::string> short_form(kDoorSys.begin(), kDoorSys.begin() + 31);
  for (const char* eol : {"\r\n", "\n"}) {
    for (int padding : {0, 3}) {
      std::vector<std::string> lines = short_form;
      lines.resize(31 + padding);
      DoorState d;
      ParseDoorSys(JoinLines(lines, eol), d);
      d.TimeLeft = 60;
      const std::string out = BuildDoorSys(d);
      std::vector<std::string> expected = short_form;
      expected[16] = "12-31-99";
      expected.push_back("");  // line 32, then the end
      EXPECT_EQ(out, JoinLines(expected));
    }
  }
}

TEST_F(DoorSysTest, AnEmptyLine33Or34EndsTheFileOnlyWhenNothingFollows) {
  // Lines 34-52 and 35-52 emptied, for the files with nothing after line 33 or 34.
  std::map<int, std::string> from34, from35;
  for (int n = 34; n <= 52; ++n) from34[n] = "";
  for (int n = 35; n <= 52; ++n) from35[n] = "";
  std::map<int, std::string> from33 = from34;
  from33[33] = "";
  std::map<int, std::string> only34 = from35;
  only34[34] = "";
  const struct {
    const char* what;
    std::map<int, std::string> changes;
    size_t lines;
  } cases[] = {
      {"a host's file: line 33 empty, the sysop's name and more on 34-52", {{33, ""}}, 52},
      {"line 34 empty, data on 35-52", {{34, ""}}, 52},
      {"nothing after line 33", from34, 33},
      {"nothing after line 32", from33, 32},
      {"line 34 empty and nothing after it", only34, 33},
      {"nothing after line 34", from35, 52},
  };
  // Parses and writes back in one go, with the same TimeLeft each time, so that results can be
  // compared line by line with the unchanged file's.
  const auto written = [](const std::vector<std::string>& lines) {
    DoorState d;
    ParseDoorSys(JoinLines(lines), d);
    d.TimeLeft = 60;
    return SplitLines(BuildDoorSys(d));
  };
  const std::vector<std::string> whole = written(kDoorSys);
  // Lines held as numbers, which cannot remember that they were empty and come back as "0".
  const std::set<int> keptNumbers = {41, 42, 46, 47, 48, 49, 51, 52};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> out = written(WithLines(kDoorSys, c.changes));
    // An assertion that stops the test here, because the loop below indexes out up to this count.
    // With 32 lines expected the loop does not run and the size is the whole check.
    ASSERT_EQ(out.size(), c.lines);
    for (int n = 33; n <= static_cast<int>(c.lines); ++n) {
      // Every line the host wrote is there; an emptied one stays empty, or 0 for a kept
      // number (38 and 44 are the session's own values).
      if (n == 38 || n == 44) continue;
      const std::string want = !c.changes.count(n) ? whole[n - 1] : keptNumbers.count(n) ? "0" : "";
      EXPECT_EQ(out[n - 1], want) << "line " << n;
    }
  }
}

TEST_F(DoorSysTest, UserInfoOverridesDoorSysAndAloneIsWrittenBack) {
  ASSERT_EQ(mkdir("node1", 0755), 0);
  // Written with LF and a slashed date, so a write-back, which uses CR LF and dashes, would show
  // up in the last check.
  WriteFile("node1/door.sys", JoinLines(kDoorSys, "\n"));
  const std::vector<std::string> userinfo = {
      "JANE DOE", "19200", "Town", "555-0000", "Y", "09:15 extra", "x", "30", "k", "7",
      "8", "k2", "9", "a", "b", "c", "100", "200", "end"};
  WriteFile("node1/userinfo.dat", JoinLines(userinfo));
  // The name is given in capitals while the files are in small letters, so they must be found
  // without regard to case.
  ReadConfigNaming("NODE1/USERINFO.DAT");
  DoorState& d = Door();
  EXPECT_EQ(d.DropKind, dropkind::kUserInfo);
  EXPECT_EQ(d.UserName, "JANE DOE");
  EXPECT_EQ(d.BaudRate, "19200");
  EXPECT_EQ(d.LogonMinute, 555);
  EXPECT_EQ(d.TimeAllowed, 30);
  EXPECT_EQ(d.NodeNumber, 3);  // from DOOR.SYS
  d.TimeLeft = 25;
  d.ErrorCorrected = 0;
  ASSERT_TRUE(DoorWriteBack());
  EXPECT_EQ(File("node1/userinfo.dat"),
            "JANE DOE\r\n19200\r\nTown\r\n555-0000\r\nN\r\n09:15 extra\r\nx\r\n25\r\nk\r\n7\r\n"
            "8\r\nk2\r\n9\r\na\r\nb\r\nc\r\n100\r\n200\r\nend\r\n");
  EXPECT_EQ(File("node1/door.sys"), JoinLines(kDoorSys, "\n"));  // not written
}

}  // namespace

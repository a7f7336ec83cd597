// SFDOORS.DAT and TRIBBS.SYS: their readers and their write-backs.
#include "door/dropfile_test_util.h"

namespace {

const std::vector<std::string> kSfDoors = {
    "42", "JOHN SMITH", "John", "JOHN", "38400", "1", "60", "1024", "C:\\BBS", "TRUE",   // 1-10
    "30", "11", "22", "5", "33900", "3", "a", "b", "c", "d",                             // 11-20
    "TRUE", "e", "f", "2", "1", "2", "3", "4", "5", "6",                                  // 21-30
    "g", "h", "i"};                                                                       // 31-33

class SfDoorsTest : public DropFileTest {};

// Hours and minutes are cut, not rounded, and carry no leading zeros: 33900 is 9 hours and 1500
// seconds, so 9:25, and 50399 stays at 13:59. A speed of 0 reads as LOCAL.
TEST_F(SfDoorsTest, LogonTimeFromSecondsAndOtherFields) {
  const struct {
    std::map<int, std::string> lines;
    const char* logon;
    const char* baud;
  } rows[] = {
      {{}, "9:25", "38400"},
      {{{15, "32700"}}, "9:5", "38400"},   // 9:05
      {{{15, "0"}, {5, "0"}}, "0:0", "LOCAL"},
      {{{15, "50399"}}, "13:59", "38400"},
  };
  for (const auto& r : rows) {
    DoorState d;
    ParseSfDoors(JoinLines(WithLines(kSfDoors, r.lines), "\n"), d);
    EXPECT_EQ(d.LogonTime, r.logon);
    EXPECT_EQ(d.BaudRate, r.baud);
    EXPECT_EQ(d.LogonMinute, 600);  // the door's own start, 10:00
  }
  DoorState d;
  ParseSfDoors(JoinLines(kSfDoors), d);
  EXPECT_EQ(d.UserRecord, 42);
  EXPECT_EQ(d.UserName, "JOHN SMITH");
  EXPECT_EQ(d.UserFirstName, "JOHN");
  EXPECT_EQ(d.ComPort, 1);
  EXPECT_EQ(d.TimeAllowed, 60);
  EXPECT_EQ(d.AnsiMode, -1);
  EXPECT_EQ(d.ColourMode, -1);
  EXPECT_EQ(d.SecurityLevel, 30);
  // TRUE becomes 1 for this field, whereas AnsiMode and ColourMode use -1 for yes.
  EXPECT_EQ(d.ErrorCorrected, 1);
  EXPECT_EQ(d.NodeNumber, 2);
  // No line of the sample holds this date, so the reader has to supply it.
  EXPECT_EQ(d.LastCallDate, "03-05-24");
  EXPECT_EQ(d.TimesOn, 1);
}

TEST_F(SfDoorsTest, WriteBackOf33And32Lines) {
  DoorState d;
  ParseSfDoors(JoinLines(WithLines(kSfDoors, {{5, "0"}, {8, "01024"}})), d);
  d.TimeLeft = 50;
  d.ErrorCorrected = 0;
  const std::string body =
      "42\r\nJOHN SMITH\r\nJohn\r\nJOHN\r\n0\r\n1\r\n50\r\n1024\r\nC:\\BBS\r\nTRUE\r\n"
      "30\r\n11\r\n22\r\n5\r\n33900\r\n3\r\na\r\nb\r\nc\r\nd\r\n"
      "FALSE\r\ne\r\nf\r\n2\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\ng\r\nh\r\n";
  EXPECT_EQ(BuildSfDoors(d), body + "i\r\n");
  DoorState shorter;
  ParseSfDoors(JoinLines(WithLines(kSfDoors, {{5, "0"}, {8, "01024"}, {33, ""}})), shorter);
  shorter.TimeLeft = 50;
  shorter.ErrorCorrected = 0;
  EXPECT_EQ(BuildSfDoors(shorter), body);
}

// The blanks around some entries are deliberate: they show which lines the reader trims and which
// it keeps as they are.
const std::vector<std::string> kTriBbs = {
    "42", "JOHN SMITH", " a b ", "30", " phone ", " Y ", "60", "k8 ", "k9", "k10",
    "2", "1", "38400", "57600", "k15", "Y", "Owl's Nest", " Jo Sysop "};

class TriBbsTest : public DropFileTest {};

TEST_F(TriBbsTest, AnsiWithoutColourAndSpeeds) {
  const struct {
    std::map<int, std::string> lines;
    const char* baud;
    const char* dte;
    int ansi;
  } rows[] = {
      {{}, "38400", "57600", -1},
      {{{6, "N"}}, "38400", "57600", 0},
      {{{13, "0"}, {14, "0"}}, "LOCAL", "LOCAL", -1},
      {{{14, "0"}}, "38400", "38400", -1},
  };
  for (const auto& r : rows) {
    DoorState d;
    // Colour starts at 0 and must still be 0 after an ANSI "Y", because this kind sets AnsiMode
    // alone.
    d.ColourMode = 0;
    ParseTriBbs(JoinLines(WithLines(kTriBbs, r.lines), "\n"), d);
    EXPECT_EQ(d.BaudRate, r.baud);
    EXPECT_EQ(d.DteRate, r.dte);
    EXPECT_EQ(d.AnsiMode, r.ansi);
    EXPECT_EQ(d.ColourMode, 0);
  }
  DoorState d;
  ParseTriBbs(JoinLines(kTriBbs), d);
  EXPECT_EQ(d.UserFirstName, "JOHN");
  EXPECT_EQ(d.NodeNumber, 2);
  EXPECT_EQ(d.ComPort, 1);
  EXPECT_EQ(d.ErrorCorrected, -1);
  EXPECT_EQ(d.SysopName, "Jo Sysop");
  EXPECT_EQ(d.SysopFirstName, "Jo");
  EXPECT_EQ(d.SysopLastName, "Sysop");
}

TEST_F(TriBbsTest, WriteBackKeepsUntrimmedLines) {
  DoorState d;
  ParseTriBbs(JoinLines(WithLines(kTriBbs, {{14, "0"}})), d);
  d.TimeLeft = 12;
  d.ErrorCorrected = 0;
  EXPECT_EQ(BuildTriBbs(d),
            "42\r\nJOHN SMITH\r\n a b \r\n30\r\nphone\r\nY\r\n12\r\nk8 \r\nk9\r\nk10\r\n"
            "2\r\n1\r\n38400\r\n38400\r\nk15\r\nN\r\nOwl's Nest\r\nJo Sysop\r\n");
}

}  // namespace

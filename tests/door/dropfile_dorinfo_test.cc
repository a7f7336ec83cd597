// DORINFOx.DEF: the speed line, the node from the name, and the 12- or 13-line write-back.
#include "door/dropfile_test_util.h"

namespace {

const std::vector<std::string> kDorInfo = {
    "Owl's Nest", "Jo", "Sysop", "COM1", "38400 BAUD,N,8,1", " 0", "JANE", "DOE",
    "Springfield", "1", "20", "45", "-1"};

class DorInfoTest : public DropFileTest {};

// The node is the digit before the dot, with 1 for "0" or a letter, so DORINFO3 gives 3 and
// DORINFOA gives 1. COM0 and COM16 both turn the speed into LOCAL and the port into 0.
TEST_F(DorInfoTest, SpeedLineAndNodeFromTheName) {
  const struct {
    std::map<int, std::string> lines;
    const char* path;
    const char* baud;
    int port, node, colour;
  } rows[] = {
      {{}, "/BBS/DORINFO1.DEF", "38400", 1, 1, -1},
      {{{5, "57600"}}, "/BBS/DORINFO3.DEF", "57600", 1, 3, -1},  // the bare speed
      {{{4, "COM0"}}, "DORINFO0.DEF", "LOCAL", 0, 1, -1},
      {{{4, "COM16"}}, "DORINFOA.DEF", "LOCAL", 0, 1, -1},
      {{{10, "0"}}, "C:\\BBS\\DORINFO9.DEF", "38400", 1, 9, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.path);
    DoorState d;
    ParseDorInfo(JoinLines(WithLines(kDorInfo, r.lines), "\n"), r.path, d);
    EXPECT_EQ(d.BaudRate, r.baud);
    EXPECT_EQ(d.DteRate, r.baud);
    EXPECT_EQ(d.ComPort, r.port);
    EXPECT_EQ(d.NodeNumber, r.node);
    EXPECT_EQ(d.ColourMode, r.colour);
    EXPECT_EQ(d.UserName, "JANE DOE");
    EXPECT_EQ(d.SecurityLevel, 20);
    EXPECT_EQ(d.TimeAllowed, 45);
    // No line of the sample holds a logon time, so 10:00 has to come from the fixture's clock.
    EXPECT_EQ(d.LogonTime, "10:00");
    EXPECT_EQ(d.TimesOn, 1);
    EXPECT_EQ(d.LastCallDate, "01-01-80");
  }
}

TEST_F(DorInfoTest, WriteBackOf13And12Lines) {
  DoorState d;
  ParseDorInfo(JoinLines(kDorInfo), "DORINFO1.DEF", d);
  d.LocalOnly = 0;
  d.TimeLeft = 30;
  EXPECT_EQ(BuildDorInfo(d),
            "Owl's Nest\r\nJo\r\nSysop\r\nCOM1\r\n38400 BAUD,N,8,1\r\n0\r\nJANE\r\nDOE\r\n"
            "Springfield\r\n1\r\n 20\r\n 30\r\n-1\r\n");

  DoorState twelve;
  ParseDorInfo(JoinLines(std::vector<std::string>(kDorInfo.begin(), kDorInfo.begin() + 12)),
               "DORINFO1.DEF", twelve);
  // LocalOnly turns COM1 into COM0, and the speed line keeps its full text. With no 13th line
  // read, none is written.
  twelve.LocalOnly = 1;
  twelve.SecurityLevel = -5;
  twelve.TimeLeft = 0;
  EXPECT_EQ(BuildDorInfo(twelve),
            "Owl's Nest\r\nJo\r\nSysop\r\nCOM0\r\n38400 BAUD,N,8,1\r\n0\r\nJANE\r\nDOE\r\n"
            "Springfield\r\n1\r\n-5\r\n 0\r\n");
}

class DorInfoFileTest : public DropFileTest {};

TEST_F(DorInfoFileTest, NameOfAnyCaseIsFoundAndWrittenUnderItsOwnSpelling) {
  for (const char* name : {"DORINFOA.DEF", "DORINFOa.DEF", "dorinfoa.def"}) {
    SCOPED_TRACE(name);
    DoorResetState();
    WriteFile(name, JoinLines(kDorInfo, "\n"));
    ReadConfigNaming("dorinfoa.def");
    EXPECT_EQ(Door().DropKind, dropkind::kDorInfo);
    EXPECT_EQ(Door().NodeNumber, 1);
    Door().TimeLeft = 44;
    ASSERT_TRUE(DoorWriteBack());
    // The file was created with bare LF, so finding CR LF around the new time proves that this
    // very spelling was rewritten.
    EXPECT_NE(File(name).find("\r\n 44\r\n"), std::string::npos);
    DeleteFile(name);
    EXPECT_FALSE(FileExists("DORINFOA.DEF") || FileExists("dorinfoa.def"));
  }
}

}  // namespace

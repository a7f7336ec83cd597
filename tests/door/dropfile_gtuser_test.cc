// GTUSER.BBS: the security character, the blank-separated fields, the time left.
#include "door/dropfile_test_util.h"

namespace {

class GtUserTest : public DropFileTest {};

// Levels run against the digits: "0" gives 62 and "5" gives 62 - 5 = 57, with "#" above them at
// 63. A semicolon in the name becomes a blank, and trailing blanks stay, so "JOHN ;" ends in two.
TEST_F(GtUserTest, SecurityCharacterAndNames) {
  const struct {
    const char* line;
    int level;
    const char* name;
  } rows[] = {
      {"A JOHN SMITH X 38400 ANSI 01/01/94 60 45 09:30", 52, "JOHN SMITH"},
      {"z JOHN SMITH X 38400 ANSI 01/01/94 60 45 09:30", 1, "JOHN SMITH"},
      {"5 JOHN SMITH X 38400 ANSI 01/01/94 60 45 09:30", 57, "JOHN SMITH"},
      {"# JOHN SMITH X 38400 ANSI 01/01/94 60 45 09:30", 63, "JOHN SMITH"},
      {"0 JOHN ; X 38400 ANSI 01/01/94 60 45 09:30", 62, "JOHN  "},
  };
  for (const auto& r : rows) {
    DoorState d;
    ParseGtUser(r.line, d);
    EXPECT_EQ(d.SecurityLevel, r.level) << r.line;
    EXPECT_EQ(d.UserName, r.name) << r.line;
  }
}

// The time is the smaller of the two limits less the minutes since logon: in the second row
// min(40, 90) - 10 = 30. A speed pair is split at the comma, DTE rate first; a single speed leaves
// DteRate empty.
TEST_F(GtUserTest, SpeedColourAndTime) {
  const struct {
    const char* line;
    const char* baud;
    const char* dte;
    int colour, time;
  } rows[] = {
      // 09:30 to 10:00 used 30 of the smaller limit 45.
      {"A JOHN SMITH X 38400 ANSI 01/01/94 60 45 09:30", "38400", "", -1, 15},
      {"A JOHN SMITH X 57600,38400 NONE 01/01/94 40 90 09:50", "38400", "57600", 0, 30},
      {"A JOHN SMITH X LOCAL ANSI 01/01/94 60 60 10:00", "LOCAL", "", -1, 60},
  };
  for (const auto& r : rows) {
    DoorState d;
    // Starting from 0 shows that the -1 of the ANSI rows is set by the reader.
    d.ColourMode = 0;
    ParseGtUser(r.line, d);
    EXPECT_EQ(d.BaudRate, r.baud) << r.line;
    EXPECT_EQ(d.DteRate, r.dte) << r.line;
    EXPECT_EQ(d.ColourMode, r.colour) << r.line;
    EXPECT_EQ(d.TimeAllowed, r.time) << r.line;
    EXPECT_EQ(d.LastCallDate, "01/01/94");
  }
}

// From 23:50 to 00:10 is 20 minutes, so 45 - 20 = 25 remain. A plain subtraction of the clock
// times would go negative and add time.
TEST_F(GtUserTest, LogonBeforeMidnightCountsAcrossIt) {
  clock.SetWall(WallTime{2024, 3, 6, 0, 10, 0});
  DoorState d;
  ParseGtUser("A JOHN SMITH X 38400 ANSI 01/01/94 60 45 23:50", d);
  EXPECT_EQ(d.TimeAllowed, 25);
}

TEST_F(GtUserTest, PortAndNodeFromTheConfigurationFile) {
  WriteFile("gtuser.bbs", "A JOHN SMITH X 38400 ANSI 01/01/94 60 45 09:30\r\n");
  WriteFile("gt.cfg", "GTUSER.BBS\r\nOwl's Nest\r\nJo\r\nSysop\r\n2\r\n7\r\n");
  Door().CommandLine = "gt.cfg";
  DoorReadConfig();
  EXPECT_EQ(Door().ComPort, 2);
  EXPECT_EQ(Door().NodeNumber, 7);
  // Nothing of this kind is written back.
  ASSERT_TRUE(DoorWriteBack());
  EXPECT_EQ(File("gtuser.bbs"), "A JOHN SMITH X 38400 ANSI 01/01/94 60 45 09:30\r\n");

  // A port of 0 falls back to 1. The state still holds port 2 from the first read, so the 1 cannot
  // be a leftover.
  WriteFile("gt.cfg", "GTUSER.BBS\r\nOwl's Nest\r\nJo\r\nSysop\r\n0\r\n");
  DoorReadConfig();
  EXPECT_EQ(Door().ComPort, 1);
}

}  // namespace

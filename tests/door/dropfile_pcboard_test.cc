// The PCBoard kinds: PCBOARD.SYS, USERS.SYS, PCBOARD.DAT and the user file, read and written
// back in place.
#include "door/dropfile_test_util.h"

namespace {

// Test-side byte placing, independent of the code under test.
void Put(std::string& rec, size_t off, std::string_view text) { rec.replace(off, text.size(), text); }
// Stores the low byte first, as the records do: 570 is 0x023A and becomes 3A 02.
void Put16(std::string& rec, size_t off, int v) {
  rec[off] = static_cast<char>(v & 0xff);
  rec[off + 1] = static_cast<char>((v >> 8) & 0xff);
}

// A PCBOARD.SYS record as a host writes it; `pad` fills the text fields' unused bytes.
std::string PcboardSys(char pad = ' ') {
  // The record mixes two forms: flags and speeds are text, while counts are binary 16-bit values.
  // The pad reaches just the bytes that no Put below overwrites.
  std::string r(128, pad);
  Put(r, 0, "-1");  Put(r, 2, " 0");  Put(r, 4, " 0");  Put(r, 6, "-1");
  Put(r, 8, " ");   Put(r, 9, "-1");  Put(r, 11, "Y");
  Put(r, 13, "57600"); Put(r, 18, "28800");
  Put16(r, 23, 2);
  Put(r, 25, "JOHN");
  // Minute 570 is 9 * 60 + 30, the same moment as the text "09:30" beside it.
  Put16(r, 52, 570);  Put16(r, 54, 12);  Put(r, 56, "09:30");
  Put16(r, 63, 3);
  Put(r, 84, "JOHN SMITH");
  Put16(r, 109, 48);
  // The node is a binary byte but the port is a digit character, so the reader has to treat these
  // two differently.
  r[111] = 3;
  r[125] = '1';
  return r;
}

std::string PcboardDat(const std::string& line78, const std::string& users) {
  std::vector<std::string> lines(119, "x");
  lines[28] = users;
  lines[77] = line78;
  return JoinLines(lines);
}

// A user file of three records; the caller is record 2.
std::string UserRecord() {
  // Records are 400 bytes, so record 2 starts at offset 400. The level at 107 and the page length
  // at 110 are single bytes, which leaves the 16-bit counts at odd and even offsets alike.
  std::string r(400, ' ');
  Put(r, 0, "JOHN SMITH");
  Put(r, 25, "SPRINGFIELD");
  Put(r, 61, "555-1234");
  Put(r, 74, "555-4321");
  Put(r, 87, "991231");
  r[98] = 'N';
  r[99] = 'Z';
  Put(r, 101, "ABCDEF");
  r[107] = 20;
  Put16(r, 108, 77);
  r[110] = 23;
  Put16(r, 111, 5);
  Put16(r, 113, 6);
  Put(r, 123, "A COMMENT");
  // The expiration date is kept as YYMMDD when read, whereas the last call date at 87 is turned
  // into MM-DD-YY.
  Put(r, 185, "991231");
  return r;
}

class PcboardTest : public DropFileTest {
 protected:
  // The filler records on both sides of the caller's reveal a write at a wrong offset. The
  // directory must not exist yet, so tests that call this in a loop remove it first. A failed
  // ASSERT leaves this helper but not the test that called it.
  void WriteBbs(const std::string& sys, const std::string& line78 = "0") {
    ASSERT_EQ(mkdir("pcb", 0755), 0);
    WriteFile("pcb/pcboard.sys", sys);
    WriteFile("pcb/pcboard.dat", PcboardDat(line78, "pcb/users"));
    WriteFile("pcb/users", std::string(400, 'a') + UserRecord() + std::string(400, 'c'));
  }
};

// Both paddings must give identical values, so the reader has to strip NULs as well as blanks from
// text fields. Two values change on the way in: "-1" at offset 9 becomes 1, and the 3 at offset 63
// becomes 3 * 1024 = 3072 KBytes.
TEST_F(PcboardTest, RecordFieldsWithBlankOrNulPadding) {
  for (char pad : {' ', '\0'}) {
    DoorState d;
    ParsePcboardSys(PcboardSys(pad), dropkind::kPcboardSys, d);
    EXPECT_EQ(d.LocalDisplay, -1);
    EXPECT_EQ(d.PrinterOn, 0);
    EXPECT_EQ(d.CallerAlarm, -1);
    EXPECT_EQ(d.SysopNextFlag, "");
    EXPECT_EQ(d.ErrorCorrected, 1);
    EXPECT_EQ(d.ColourMode, -1);
    EXPECT_EQ(d.GraphicsText, "Y");
    EXPECT_EQ(d.DteRate, "57600");
    EXPECT_EQ(d.BaudRate, "28800");
    EXPECT_EQ(d.UserRecord, 2);
    EXPECT_EQ(d.UserFirstName, "JOHN");
    EXPECT_EQ(d.LogonMinute, 570);
    EXPECT_EQ(d.MinutesUsed, 12);
    EXPECT_EQ(d.LogonTime, "09:30");
    EXPECT_EQ(d.KBytesAllowed, 3072);
    EXPECT_EQ(d.UserName, "JOHN SMITH");
    EXPECT_EQ(d.TimeAllowed, 48);
    EXPECT_EQ(d.NodeNumber, 3);
    EXPECT_EQ(d.ComPort, 1);
  }
}

TEST_F(PcboardTest, SysopNextFlagFromPcboardDat) {
  const struct {
    char flag;
    const char* line78;
    const char* expected;
  } rows[] = {{' ', "-1", "X"}, {'\0', "-1", "X"}, {'N', "-1", "N"}, {' ', "0", ""}};
  for (const auto& r : rows) {
    DoorState d;
    std::string sys = PcboardSys();
    sys[8] = r.flag;
    ParsePcboardSys(sys, dropkind::kPcboardSys, d);
    // PCBOARD.DAT has to be parsed second, because its result depends on the flag already taken
    // from the record.
    ParsePcboardDat(PcboardDat(r.line78, "USERS"), 50, d);
    EXPECT_EQ(d.SysopNextFlag, r.expected);
    EXPECT_EQ(d.UsersFilePath, "USERS");
  }
  DoorState d;
  EXPECT_THROW(ParsePcboardDat(JoinLines(std::vector<std::string>(118, "x")), 50, d),
               RuntimeError);
}

TEST_F(PcboardTest, ReadAndWriteBackInPlace) {
  // The 16 bytes past the 128-byte record must survive the write-back untouched.
  std::string sys = PcboardSys() + std::string(16, 'T');  // hosts write 144 bytes
  WriteBbs(sys);
  ReadConfigNaming("PCB/PCBOARD.SYS");
  DoorState& d = Door();
  EXPECT_EQ(d.DropKind, dropkind::kPcboardSys);
  EXPECT_EQ(d.SecurityLevel, 20);
  EXPECT_EQ(d.TimesOn, 77);
  EXPECT_EQ(d.PageLength, 23);
  EXPECT_EQ(d.Uploads, 5);
  EXPECT_EQ(d.Downloads, 6);
  EXPECT_EQ(d.LastCallDate, "12-31-99");
  EXPECT_EQ(d.ExpirationDate, "991231");

  d.LocalDisplay = 0;
  d.PageBell = -1;
  d.SysopNextFlag = "N";
  d.MinutesUsed = 30;
  d.TimeLeft = 40;
  d.SecurityLevel = 25;
  d.TimesOn = 78;
  // The date goes back into the user record in its stored order, so 03-05-24 becomes 240305.
  d.LastCallDate = "03-05-24";
  ASSERT_TRUE(DoorWriteBack());

  // The expected image starts from the bytes as written, so a change outside the fields set below
  // fails the comparison. TimeLeft lands at offset 109, where the allowed time was read.
  std::string want_sys = sys;
  Put(want_sys, 0, " 0");
  Put(want_sys, 4, "-1");
  Put(want_sys, 8, "N");
  Put16(want_sys, 54, 30);
  Put16(want_sys, 109, 40);
  EXPECT_EQ(File("pcb/pcboard.sys"), want_sys);

  std::string want_user = UserRecord();
  Put(want_user, 87, "240305");
  want_user[107] = 25;
  Put16(want_user, 108, 78);
  EXPECT_EQ(File("pcb/users"), std::string(400, 'a') + want_user + std::string(400, 'c'));
}

// A record that is too short, one without a speed, and a user number outside 1 to 3 each end the
// session with status 1. In none of these cases may the user file change.
TEST_F(PcboardTest, FailurePaths) {
  const struct {
    std::string sys;
    int user_record;
    int status;
    const char* screen;
    const char* log;
  } rows[] = {
      {PcboardSys().substr(0, 10), 2, 1, "Error reading PCBOARD.SYS", ""},
      {PcboardSys().substr(0, 18) + std::string(110, ' '), 2, 1, "", ""},  // no speed
      {PcboardSys(), 4, 1, "", "ERROR #  63  in Line 50 "},
      {PcboardSys(), 0, 1, "", "ERROR #  63  in Line 50 "},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.screen);
    std::filesystem::remove_all("pcb");
    DeleteFile("KELVANE.ERR");
    console.Clear();
    std::string sys = r.sys;
    // The user number fills bytes 23 and 24, so the 10-byte record has no room for it and is left
    // alone.
    if (sys.size() > 24) Put16(sys, 23, r.user_record);
    WriteBbs(sys);
    const std::string users_before = File("pcb/users");
    EXPECT_EQ(ExitStatus([&] { ReadConfigNaming("PCB/PCBOARD.SYS"); }), r.status);
    // An empty expected text is found at position 0 and so passes. For the log, the check below
    // makes an empty expectation strict.
    EXPECT_NE(Screen().find(r.screen), std::string::npos);
    EXPECT_NE(ErrorLog().find(r.log), std::string::npos) << ErrorLog();
    if (!*r.log) {
      EXPECT_EQ(ErrorLog(), "");
    }
    EXPECT_EQ(File("pcb/users"), users_before);
  }
}

// USERS.SYS beside PCBOARD.SYS: version 1530 as Synchronet writes it keeps the 258-byte layout.
std::string UsersSys(int version, size_t size) {
  // Unused bytes are NUL here, not blank. Several texts are longer than the user file's fields, so
  // that copying them across has to cut them.
  std::string r(size, '\0');
  Put16(r, 0, version);
  Put(r, 40, "JOHN Q SMITH");
  Put(r, 66, "SPRINGFIELD, ILLINOIS 62701");  // 27 bytes: the field is 25
  Put(r, 104, "217-555-12345");
  Put(r, 118, "217-555-54321");
  r[140] = 1;
  r[141] = 'Z';
  Put(r, 158, "THE COMMENT OF THIS CALLER IS LONG");
  Put16(r, 145, 40);
  Put16(r, 147, 9);
  r[149] = 22;
  Put16(r, 150, 3);
  Put16(r, 152, 4);
  Put16(r, 220, 90);
  r[226] = 'q';
  return r;
}

// One write-back updates three files: USERS.SYS itself, the caller's record in the user file, and
// PCBOARD.SYS.
TEST_F(PcboardTest, UsersSysReadAndWrittenBackAtItsOwnLength) {
  const struct {
    int version;
    size_t size;
  } rows[] = {{1400, 258}, {1530, 258}, {1530, 285}, {1530, 300}};
  for (const auto& r : rows) {
    SCOPED_TRACE(std::to_string(r.version) + "/" + std::to_string(r.size));
    // WriteBbs insists on creating the directory, so the one from the previous row has to go
    // first.
    std::filesystem::remove_all("pcb");
    DoorResetState();
    WriteBbs(PcboardSys());
    const std::string users_sys = UsersSys(r.version, r.size);
    WriteFile("pcb/USERS.SYS", users_sys);
    ReadConfigNaming("PCB/USERS.SYS");
    DoorState& d = Door();
    EXPECT_EQ(d.DropKind, dropkind::kUsersSys);
    EXPECT_EQ(d.UserName, "JOHN Q SMITH");
    EXPECT_EQ(d.SecurityLevel, 40);
    EXPECT_EQ(d.TimesOn, 9);
    // PCBOARD.SYS says 12 minutes used, but a session started from USERS.SYS counts from 0, and
    // that 0 is written back below.
    EXPECT_EQ(d.MinutesUsed, 0);
    EXPECT_EQ(d.LastCallDate, "12-31-99");

    d.TimeAdjust = -5;
    d.TimeLeft = 55;
    clock.SetWall(WallTime{2024, 3, 5, 9, 7, 0});
    ASSERT_TRUE(DoorWriteBack());

    std::string want = users_sys;
    want[39] = 1;
    Put(want, 134, "09:07 ");
    // The stored 90 minutes take the adjustment: 90 + (-5) = 85.
    Put16(want, 220, 85);
    Put16(want, 222, 36524);  // 31 December 1999
    // The min below copes with a version 1530 file of 258 bytes, shorter than its nominal 285. At
    // 300 bytes, the last 15 are compared with the original.
    const size_t record = r.version >= 1500 ? 285 : 258;
    EXPECT_EQ(File("pcb/USERS.SYS"), want.substr(0, std::min(record, want.size())) +
                                         users_sys.substr(std::min(record, want.size())));

    std::string want_user = UserRecord();
    // USERS.SYS holds 25 characters of the city but the user file takes 24, so the text ends at
    // "62". The comment is likewise cut to 30 characters, ending in a blank.
    Put(want_user, 25, "SPRINGFIELD, ILLINOIS 62");
    Put(want_user, 61, "217-555-12345");
    Put(want_user, 74, "217-555-54321");
    // The binary 1 at offset 140 of USERS.SYS becomes the letter Y here.
    want_user[98] = 'Y';
    want_user[107] = 40;
    Put16(want_user, 108, 9);
    want_user[110] = 22;
    Put16(want_user, 111, 3);
    Put16(want_user, 113, 4);
    Put(want_user, 123, "THE COMMENT OF THIS CALLER IS ");
    EXPECT_EQ(File("pcb/users").substr(400, 400), want_user);

    std::string want_sys = PcboardSys();
    Put16(want_sys, 54, 0);
    Put16(want_sys, 109, 55);
    EXPECT_EQ(File("pcb/pcboard.sys"), want_sys);
  }
}

// USERS.SYS cannot be used alone: a PCBOARD.SYS cut to 100 bytes stops the start with status 1,
// and USERS.SYS stays as it was.
TEST_F(PcboardTest, UsersSysWithoutItsPcboardSys) {
  ASSERT_EQ(mkdir("pcb", 0755), 0);
  WriteFile("pcb/users.sys", UsersSys(1530, 258));
  WriteFile("pcb/pcboard.sys", PcboardSys().substr(0, 100));
  EXPECT_EQ(ExitStatus([&] { ReadConfigNaming("PCB/USERS.SYS"); }), 1);
  EXPECT_NE(Screen().find("Error reading PCBOARD.SYS"), std::string::npos);
  EXPECT_EQ(File("pcb/users.sys"), UsersSys(1530, 258));
}

// Day 1 is 1 January 1900, and the two-digit year is always taken as 19yy. As 1900 was no leap
// year, 1 March is 31 + 28 + 1 = 60, and the nonexistent 29 February falls on the same number. The
// date 000000 gives 0.
TEST(ExpirationDayTest, DayNumbers) {
  const struct {
    const char* yymmdd;
    int day;
  } rows[] = {{"991231", 36524}, {"000101", 1}, {"000229", 60}, {"000301", 60},
              {"960301", 35124}, {"000000", 0}};
  for (const auto& r : rows) EXPECT_EQ(ExpirationDayNumber(r.yymmdd), r.day) << r.yymmdd;
}

}  // namespace

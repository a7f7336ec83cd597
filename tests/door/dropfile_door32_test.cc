// DOOR32.SYS as the Linux hosts write it, the channel its comm type and handle ask for, and a
// drop file of any kind named on the command line instead of a door configuration file.
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>

#include "door/dropfile_test_util.h"

namespace {

// Eleven lines: comm type, handle, speed, BBS software, record, real name, alias, level,
// minutes, emulation, node.
std::vector<std::string> Door32(const char* comm, const char* handle, const char* name,
                                const char* alias, const char* level, const char* minutes,
                                const char* emulation, const char* node) {
  // The speed, the software name and record 12 are fixed, so the tests can expect them for each
  // host; the parameters cover the other eight lines.
  return {comm, handle, "38400", "Host BBS 1.0", "12", name, alias, level, minutes, emulation,
          node};
}

class Door32Test : public DropFileTest {};

TEST_F(Door32Test, AsEachHostWritesIt) {
  const struct {
    const char* host;
    std::vector<std::string> lines;
    const char* eol;
    int comm;
    // Signed, because hosts write -1 when they have no handle to give.
    int64_t handle;
    const char* name;
    int node, minutes, level, colour;
  } rows[] = {
      {"Synchronet on its pty", Door32("0", "-1", "Jane Doe", "Janie", "50", "60", "1", "3"),
       "\n", 0, -1, "Jane Doe", 3, 60, 50, -1},
      {"Synchronet socket door", Door32("2", "5", "Jane Doe", "Janie", "50", "60", "1", "3"),
       "\n", 2, 5, "Jane Doe", 3, 60, 50, -1},
      {"ENiGMA older", Door32("2", "-1", "Jane Doe", "Janie", "255", "120", "1", "1"), "\r\n", 2,
       -1, "Jane Doe", 1, 120, 255, -1},
      {"ENiGMA newer", Door32("0", "0", "Jane Doe", "Janie", "10", "30", "0", "2"), "\r\n", 0, 0,
       "Jane Doe", 2, 30, 10, 0},
      {"Mystic", Door32("2", "0", "Jane Doe", "Janie", "20", "45", "1", "4"), "\n", 2, 0,
       "Jane Doe", 4, 45, 20, -1},
      // WWIV writes seconds where the minutes belong: 60 minutes come as 3600.
      {"WWIV 5", Door32("0", "7", "Jane Doe", "Janie", "30", "3600", "1", "1"), "\n", 0, 7,
       "Jane Doe", 1, 3600, 30, -1},
      {"Talisman", Door32("0", "9", "", "Janie", "40", "90", "4", "2"), "\r\n", 0, 9, "Janie", 2,
       90, 40, -1},
      {"Talisman older", Door32("2", "9", "Jane Doe", "Janie", "40", "90", "3", "2"), "\r\n", 2,
       9, "Jane Doe", 2, 90, 40, -1},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.host);
    DoorState d;
    // Both line endings occur among the hosts, so the rows pass their own to JoinLines.
    ParseDoor32(JoinLines(r.lines, r.eol), d);
    EXPECT_EQ(d.CommType, r.comm);
    EXPECT_EQ(d.CommHandle, r.handle);
    EXPECT_EQ(d.UserName, r.name);
    EXPECT_EQ(d.NodeNumber, r.node);
    EXPECT_EQ(d.TimeAllowed, r.minutes);
    EXPECT_EQ(d.SecurityLevel, r.level);
    // Emulation 0 means no colour; 1, 3 and 4 all give -1. AnsiMode follows the same value.
    EXPECT_EQ(d.ColourMode, r.colour);
    EXPECT_EQ(d.AnsiMode, r.colour);
    EXPECT_EQ(d.RipMode, 0);  // only the terminal detection finds RIP
    EXPECT_EQ(d.UserRecord, 12);
    EXPECT_EQ(d.BaudRate, "38400");
    // What the file does not carry, as for DORINFOx.DEF; the host's name is never the BBS's.
    EXPECT_EQ(d.LogonTime, "10:00");
    EXPECT_EQ(d.TimesOn, 1);
    EXPECT_EQ(d.LastCallDate, "01-01-80");
    EXPECT_EQ(d.BbsName, "");
    // This is an ASSERT because the next line indexes the vector, which must not happen if it came
    // out short.
    ASSERT_EQ(d.KeptLines.size(), 11u);
    EXPECT_EQ(d.KeptLines[3], "Host BBS 1.0");
  }
}

// A damaged DOOR32.SYS does not raise an error here; each bad line falls back on its own. A handle
// needs a clean number that fits a descriptor, so "5abc" and 99999999999 both give -1 while "  6 "
// gives 6. Minutes stop at 32767, the 16-bit limit, but a negative value such as -5 is kept. A
// node that is absent, text or 0 becomes 1, and an emulation of 9 or "ansi" gives no colour.
TEST_F(Door32Test, ShortOrDamagedFilesReadAsEmptyAndZero) {
  const struct {
    const char* name;
    std::string text;
    int64_t handle;
    int minutes, node, colour;
    const char* user;
  } rows[] = {
      {"two lines", "2\n5\n", 5, 0, 1, 0, ""},
      {"text for numbers", "telnet\nsocket\nfast\nX\nrec\nJane\n\nhigh\nlots\nansi\nfirst\n", -1,
       0, 1, 0, "Jane"},
      {"minutes beyond 16 bits", "2\n5\n0\nX\n1\nJane\n\n10\n99999999999\n1\n2\n", 5, 32767, 2,
       -1, "Jane"},
      {"handle beyond any descriptor", "2\n99999999999\n\nX\n1\nJane\n\n10\n-5\n9\n0\n", -1, -5,
       1, 0, "Jane"},
      {"handle with text after it", "2\n5abc\n", -1, 0, 1, 0, ""},
      {"blank-padded handle", "2\n  6 \r\n", 6, 0, 1, 0, ""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    DoorState d;
    ParseDoor32(r.text, d);
    EXPECT_EQ(d.CommHandle, r.handle);
    EXPECT_EQ(d.TimeAllowed, r.minutes);
    EXPECT_EQ(d.NodeNumber, r.node);
    EXPECT_EQ(d.ColourMode, r.colour);
    EXPECT_EQ(d.UserName, r.user);
  }
}

TEST_F(Door32Test, FoundInAnyCaseAndNeverWrittenBack) {
  ASSERT_EQ(mkdir("node1", 0755), 0);
  const std::string text =
      JoinLines(Door32("2", "5", "Jane Doe", "Janie", "50", "60", "1", "3"), "\r\n");
  WriteFile("node1/door32.sys", text);
  // Both file times are set far into the past. Writing even identical bytes would move the
  // modification time, so the check at the end catches a rewrite that comparing the contents would
  // miss.
  struct timespec old_times[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, "node1/door32.sys", old_times, 0), 0);

  // The directory and the file are in lower case on disk and in upper case here, so the lookup has
  // to ignore case in both parts.
  ReadConfigNaming("NODE1/DOOR32.SYS");
  EXPECT_EQ(Door().DropKind, dropkind::kDoor32);
  EXPECT_EQ(Door().BbsName, "Owl's Nest");  // the configuration file's, not line 4
  EXPECT_EQ(Door().UserName, "Jane Doe");
  // A changed time left is what the write-back of other kinds would put in the file; here it must
  // not appear.
  Door().TimeLeft = 12;
  EXPECT_TRUE(DoorWriteBack());
  EXPECT_EQ(File("node1/door32.sys"), text);
  struct stat st {};
  ASSERT_EQ(stat("node1/door32.sys", &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
}

class DropChannelTest : public DropFileTest {
 protected:
  // The variable belongs to the whole process, so it is cleared before the base class tears down,
  // or a value set in one test would reach the tests that run after it.
  void TearDown() override {
    unsetenv("BRINDLOX_PORT");
    DropFileTest::TearDown();
  }
  // A log that does not exist reads as an empty string, so comparing with "" covers both no file
  // and an empty one.
  std::string GameLog() { return ReadWholeFile("brindlox.log").value_or(""); }
};

TEST_F(DropChannelTest, Door32ChoosesAndLogsOnceOtherKindsKeepTheirSetting) {
  PortChoice stdio;
  stdio.kind = PortChoice::Kind::kStdio;
  PortChoice fd5;
  fd5.kind = PortChoice::Kind::kDescriptor;
  fd5.fd = 5;

  // Another kind: the setting stands and nothing is logged.
  Door().DropKind = dropkind::kDoorSys;
  // The second argument says whether BRINDLOX_PORT was set, the first is the choice made so far.
  // For DOOR.SYS the choice comes back as given.
  EXPECT_EQ(DoorDropFileChannel(fd5, true).fd, 5);
  EXPECT_EQ(GameLog(), "");

  // BRINDLOX_PORT set: it decides, and the log says so.
  Door().DropKind = dropkind::kDoor32;
  Door().CommType = 2;
  Door().CommHandle = 5;
  // For DOOR32.SYS the explicit setting still wins over the comm type and handle, but the decision
  // is logged with the values from the file.
  const PortChoice kept = DoorDropFileChannel(fd5, true);
  EXPECT_EQ(kept.kind, PortChoice::Kind::kDescriptor);
  EXPECT_EQ(kept.fd, 5);
  EXPECT_EQ(GameLog(),
            "03-05-2024 10:00:00 DOOR32.SYS comm type 2, handle 5: BRINDLOX_PORT decides (fd:5)"
            "\r\n");

  // Unset: a local comm type is the caller on stdio, one line, stamped like the game's own.
  DeleteFile("brindlox.log");
  Door().CommType = 0;
  // The handle is still 5 from the case above. Comm type 0 makes it irrelevant: the caller is on
  // standard input and output, and the log names the handle only for information.
  EXPECT_EQ(DoorDropFileChannel(stdio, false).kind, PortChoice::Kind::kStdio);
  EXPECT_EQ(GameLog(),
            "03-05-2024 10:00:00 DOOR32.SYS comm type 0, handle 5: caller on standard "
            "input/output: comm type 0 is no socket\r\n");
}

// ---- A drop file named on the command line ----

class CommandLineDropTest : public DropFileTest {
 protected:
  void SetUp() override {
    DropFileTest::SetUp();
    // A failed assertion in SetUp keeps the test body from running, so no test starts without the
    // directory.
    ASSERT_EQ(mkdir("node1", 0755), 0);
  }
};

// The whole last part of the path has to be a drop-file name, with either slash as separator.
// NODE1DOOR.SYS has no separator before DOOR.SYS, DORINFO10.DEF has two characters where one is
// allowed, and a trailing slash leaves no name at all; these are all treated as configuration
// files.
TEST_F(CommandLineDropTest, WhichNamesAreDropFiles) {
  const struct {
    const char* path;
    int kind;
  } rows[] = {
      {"/SBBS/NODE1/DOOR32.SYS", dropkind::kDoor32}, {"NODE1\\DOOR.SYS", dropkind::kDoorSys},
      {"DORINFO1.DEF", dropkind::kDorInfo},          {"/X/DORINFOA.DEF", dropkind::kDorInfo},
      {"PCBOARD.SYS", dropkind::kPcboardSys},        {"USERS.SYS", dropkind::kUsersSys},
      {"CALLINFO.BBS", dropkind::kCallInfo},         {"SFDOORS.DAT", dropkind::kSfDoors},
      {"USERINFO.DAT", dropkind::kUserInfo},         {"GTUSER.BBS", dropkind::kGtUser},
      {"TRIBBS.SYS", dropkind::kTriBbs},
      // Configuration files, whatever their names hold.
      {"DORINFO1.CFG", dropkind::kNone},             {"NODE1DOOR.SYS", dropkind::kNone},
      {"DORINFO10.DEF", dropkind::kNone},            {"DOOR.CFG", dropkind::kNone},
      {"/BBS/DOOR32.SYS/", dropkind::kNone},
  };
  for (const auto& r : rows) EXPECT_EQ(DropKindOfName(r.path), r.kind) << r.path;
}

TEST_F(CommandLineDropTest, EachKindIsReadWithTheNamesOfBrindloxCfg) {
  WriteFile("Brindlox.CFG", "ignored/door.sys\nOwl's Nest\n Jo \nSysop\n");
  const struct {
    const char* file;     // as written on disk
    const char* command;  // as the host gives it
    std::string text;
    int kind;
    const char* sysop = "Jo Sysop";  // TRIBBS.SYS names the sysop itself (line 18)
  } rows[] = {
      {"node1/door32.sys", "node1/DOOR32.SYS",
       JoinLines(Door32("0", "-1", "JANE DOE", "", "5", "60", "1", "1"), "\n"),
       dropkind::kDoor32},
      {"node1/DOOR.SYS", "NODE1/door.sys /FD", "COM1:\n38400\n8\n3\n38400\nY\nN\nN\nN\nJANE DOE\n",
       dropkind::kDoorSys},
      {"node1/callinfo.bbs", "node1/callinfo.bbs", "JANE DOE\r\n", dropkind::kCallInfo},
      {"node1/dorinfo2.def", "node1/DORINFO2.DEF",
       "Other BBS\nA\nB\nCOM1\n38400 BAUD,N,8,1\n 0\nJANE\nDOE\n", dropkind::kDorInfo},
      {"node1/sfdoors.dat", "node1/sfdoors.dat", "42\r\nJANE DOE\r\n", dropkind::kSfDoors},
      {"node1/tribbs.sys", "node1/tribbs.sys", "42\nJANE DOE\n", dropkind::kTriBbs, ""},
      {"node1/userinfo.dat", "node1/userinfo.dat", "JANE DOE\n", dropkind::kUserInfo},
  };
  // This lower-case file lies beside the node1/DOOR.SYS of the second row. The command there says
  // door.sys, yet JANE is expected, so the upper-case spelling is the one to be read. The name in
  // USERINFO.DAT must likewise win over this one.
  WriteFile("node1/door.sys", "COM1:\n38400\n8\n3\n38400\nY\nN\nN\nN\nSOMEONE ELSE\n");
  for (const auto& r : rows) {
    SCOPED_TRACE(r.command);
    // The reset has to come before the command line is set, because CommandLine is itself part of
    // the state.
    DoorResetState();
    WriteFile(r.file, r.text);
    Door().CommandLine = r.command;
    DoorReadConfig();
    const DoorState& d = Door();
    EXPECT_EQ(d.DropKind, r.kind);
    EXPECT_EQ(d.UserName.substr(0, 4), "JANE");
    EXPECT_EQ(d.BbsName, "Owl's Nest");  // a DORINFOx.DEF's own BBS line is not used here
    EXPECT_EQ(d.SysopName, r.sysop);
  }
  // The PCBoard kinds read PCBOARD.DAT beside the drop file: its absence shows which reader ran.
  std::string pcboard_sys(128, ' ');
  // The speed occupies offsets 18 to 22 of an otherwise blank 128-byte record.
  pcboard_sys.replace(18, 5, "28800");  // a caller's speed
  WriteFile("node1/pcboard.sys", pcboard_sys);
  const struct {
    const char* file;
    const char* log;
  } pcb[] = {{"node1/pcboard.sys", "ERROR #  53  in Line 50 "},
             {"node1/users.sys", "ERROR #  53  in Line 60 "}};
  for (const auto& r : pcb) {
    SCOPED_TRACE(r.file);
    DoorResetState();
    // Both rows log error 53, so the log starts empty for each one and only the line number tells
    // the two readers apart.
    DeleteFile("KELVANE.ERR");
    // PCBOARD.SYS was written above and must keep its speed; only USERS.SYS is filled with blanks
    // here.
    if (!FileExists(r.file)) WriteFile(r.file, std::string(300, ' '));
    Door().CommandLine = r.file;
    EXPECT_EQ(ExitStatus([] { DoorReadConfig(); }), 1);
    EXPECT_NE(ErrorLog().find(r.log), std::string::npos) << ErrorLog();
  }
}

// A missing Brindlox.CFG is no error when the command line names a drop file. The caller still
// comes from the drop file, and the BBS and sysop names stay empty.
TEST_F(CommandLineDropTest, WithoutBrindloxCfgTheNamesAreEmpty) {
  WriteFile("node1/door32.sys", JoinLines(Door32("2", "-1", "JANE DOE", "", "5", "60", "1", "1")));
  Door().CommandLine = "node1/door32.sys";
  DoorReadConfig();
  EXPECT_EQ(Door().UserName, "JANE DOE");
  EXPECT_EQ(Door().BbsName, "");
  EXPECT_EQ(Door().SysopFirstName, "");
  EXPECT_EQ(Door().SysopLastName, "");
}

TEST_F(CommandLineDropTest, GtUserIsRefusedSayingWhy) {
  // The file exists and is complete, so the refusal below is about the kind and not about a failed
  // read.
  WriteFile("node1/gtuser.bbs", "A JANE DOE 1 38400 ANSI 01-01-24 60 60 10:00");
  Door().CommandLine = "node1/GTUSER.BBS";
  EXPECT_EQ(ExitStatus([] { DoorReadConfig(); }), 1);
  EXPECT_NE(Screen().find("GTUSER.BBS cannot be named on the command line"), std::string::npos);
  EXPECT_NE(Screen().find("lines 5 and 6 of a door configuration file"), std::string::npos);
  // The refusal comes before the caller's fields are filled in.
  EXPECT_EQ(Door().UserName, "");
}

TEST_F(CommandLineDropTest, ADropFileThatCannotBeReadTakesTheDropFilePath) {
  const struct {
    const char* file;
    std::string text;  // empty: no such file
    const char* log;
  } rows[] = {
      {"node1/door32.sys", std::string(70000, 'A'), "ERROR #  57  in Line 32 "},
      {"node1/door.sys", std::string("COM1:\n\x01\x02\xff\x00", 10), "ERROR #  57  in Line 30 "},
      // A name that is no file at all is taken for a configuration file, which is not there.
      {"node1/dorinfo1.def", "", "ERROR #  53  in Line 10 "},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.file);
    DeleteFile("KELVANE.ERR");
    if (!r.text.empty()) WriteFile(r.file, r.text);
    Door().CommandLine = r.file;
    EXPECT_EQ(ExitStatus([] { DoorReadConfig(); }), 1);
    EXPECT_NE(ErrorLog().find(r.log), std::string::npos) << ErrorLog();
    if (!r.text.empty()) {
      // As with a drop file named in a configuration file, a failed read must not alter it.
      EXPECT_EQ(File(r.file), r.text);
    }
  }
}

}  // namespace

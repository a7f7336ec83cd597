// The door configuration file, the kind chosen from the drop-file path, and the failure paths
// of opening drop files.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <functional>

#include "door/dropfile_test_util.h"
#include "platform/directory_read_seam.h"

namespace {

// Stands in for the environment. A name it does not know gives an empty string, so %PCBDRIVE% and
// %WCNODEID% simply vanish from the path.
std::string FakeEnv(const std::string& name) {
  if (name == "PCBDIR") return "/srv/pcb";
  if (name == "PCBNODE") return "3";
  return "";
}

class DoorConfigTest : public DropFileTest {};

// A placeholder is replaced at its first occurrence only. In the last row %WCNODEID% becomes
// nothing, the first %PCBNODE% becomes 3 and the second stays as text.
TEST_F(DoorConfigTest, PlaceholdersReplacedOnceEach) {
  const struct {
    const char* line;
    const char* path;
  } rows[] = {
      {"%PCBDIR%\\PCBOARD.SYS", "/srv/pcb\\PCBOARD.SYS"},
      {"%PCBDRIVE%%PCBDIR%/NODE%PCBNODE%/DOOR.SYS", "/srv/pcb/NODE3/DOOR.SYS"},
      {"%WCNODEID%/%PCBNODE%/%PCBNODE%", "/3/%PCBNODE%"},
  };
  for (const auto& r : rows) EXPECT_EQ(ReplacePlaceholders(r.line, FakeEnv), r.path);
}

// Kind 0 means no known drop file. The known name must end the path, so DOOR.SYS.BAK gives 0, and
// the character after DORINFO may be a digit or a letter. The paths are in upper case here because
// ParseDoorConfig upper-cases the path line itself.
TEST_F(DoorConfigTest, KindFromTheTailOfThePath) {
  const struct {
    const char* path;
    int kind;
  } rows[] = {
      {"C:\\PCB\\PCBOARD.SYS", 1}, {"/PCB/USERS.SYS", 2},        {"C:\\BBS\\DOOR.SYS", 3},
      {"CALLINFO.BBS", 4},         {"C:\\BBS\\DORINFO3.DEF", 6}, {"/X/DORINFOA.DEF", 6},
      {"SFDOORS.DAT", 7},          {"/N1/USERINFO.DAT", 8},      {"GTUSER.BBS", 9},
      {"/SBBS/NODE3/TRIBBS.SYS", 10}, {"/BBS/DOOR.SYS.BAK", 0},  {"", 0},
      {"/BBS/DOOR32.SYS", 5},      {"/BBS/CHAIN.TXT", 0},
  };
  for (const auto& r : rows) EXPECT_EQ(ChooseDropKind(r.path), r.kind) << r.path;
}

TEST_F(DoorConfigTest, FourLinesTrimmedAndFirstUpperCased) {
  DoorState d;
  // The four lines are the drop-file path, the BBS name and the sysop's first and last names.
  // Blanks around each are cut, and only the path changes case.
  const int kind = ParseDoorConfig(
      "  /sbbs/node3/door.sys \n Owl's Nest \n  Jo\nSysop  \n", FakeEnv, d);
  EXPECT_EQ(kind, dropkind::kDoorSys);
  EXPECT_EQ(d.DropFilePath, "/SBBS/NODE3/DOOR.SYS");
  EXPECT_EQ(d.BbsName, "Owl's Nest");
  EXPECT_EQ(d.SysopName, "Jo Sysop");
  // Three lines are too few: the missing last name is an error, not an empty text.
  EXPECT_THROW(ParseDoorConfig("DOOR.SYS\r\nOwl's Nest\r\nJo\r\n", FakeEnv, d), RuntimeError);
}

class DropOpenTest : public DropFileTest {};

const char* const kDoorSysText =
    "COM1:\n38400\n8\n3\n38400\nY\nN\nN\nN\nJOHN SMITH\n";  // the rest read as empty

TEST_F(DropOpenTest, LinuxPathFoundWithoutRegardToCaseAndWrittenInPlace) {
  ASSERT_EQ(mkdir("sbbs", 0755), 0);
  ASSERT_EQ(mkdir("sbbs/node3", 0755), 0);
  WriteFile("sbbs/node3/door.sys", kDoorSysText);
  // The backslashes and the upper-casing of the path must not stop the lookup from reaching the
  // lower-case directories made above.
  ReadConfigNaming("sbbs\\node3\\door.sys");
  EXPECT_EQ(Door().UserName, "JOHN SMITH");
  EXPECT_EQ(Door().NodeNumber, 3);
  EXPECT_EQ(Door().TimeAllowed, 0);  // a missing line reads as 0
  Door().TimeLeft = 9;
  ASSERT_TRUE(DoorWriteBack());
  const std::string out = File("sbbs/node3/door.sys");
  // The file was written with bare LF; the write-back ends its lines with CR LF.
  EXPECT_EQ(out.substr(0, 20), "COM1:\r\n38400\r\n8\r\n3\r\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("sbbs/node3"),
                          std::filesystem::directory_iterator()),
            1);  // no second spelling, no temporary left
}

TEST_F(DropOpenTest, MissingDropFileGoesToTheErrorTrapWithItsLocation) {
  const struct {
    const char* path;
    const char* log;
  } rows[] = {
      {"CALLINFO.BBS", "ERROR #  53  in Line 20 "}, {"DOOR.SYS", "ERROR #  53  in Line 30 "},
      {"DORINFO1.DEF", "ERROR #  53  in Line 40 "}, {"GTUSER.BBS", "ERROR #  53  in Line 45 "},
      {"PCBOARD.SYS", "ERROR #  53  in Line 50 "},  {"TRIBBS.SYS", "ERROR #  53  in Line 73 "},
      {"USERINFO.DAT", "ERROR #  53  in Line 30 "},  // its DOOR.SYS is read first
      {"SFDOORS.DAT", "ERROR #  53  in Line 120 "},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.path);
    DeleteFile("KELVANE.ERR");
    TakeSent();
    // The trap of the previous row made the session local and released the port.
    Door().LocalOnly = 0;
    port.Open();
    EXPECT_EQ(ExitStatus([&] { ReadConfigNaming(r.path); }), 1);
    EXPECT_NE(ErrorLog().find(r.log), std::string::npos) << ErrorLog();
    // Shown before the error trap clears the screen for its banner.
    EXPECT_NE(TakeSent().find("Error reading System File!!"), std::string::npos);
  }
  // USERS.SYS is read after its PCBOARD.SYS, whose absence is the PCBOARD.SYS message.
  DeleteFile("KELVANE.ERR");
  console.Clear();
  EXPECT_EQ(ExitStatus([&] { ReadConfigNaming("USERS.SYS"); }), 1);
  EXPECT_NE(Screen().find("Error reading PCBOARD.SYS"), std::string::npos);
  EXPECT_EQ(ErrorLog(), "");
  // USERINFO.DAT present, its DOOR.SYS missing: the DOOR.SYS location.
  DeleteFile("KELVANE.ERR");
  WriteFile("userinfo.dat", "JANE DOE\n");
  EXPECT_EQ(ExitStatus([&] { ReadConfigNaming("USERINFO.DAT"); }), 1);
  EXPECT_NE(ErrorLog().find("ERROR #  53  in Line 30 "), std::string::npos);
  // Its DOOR.SYS present, USERINFO.DAT itself missing: the USERINFO.DAT location.
  DeleteFile("KELVANE.ERR");
  DeleteFile("userinfo.dat");
  WriteFile("door.sys", kDoorSysText);
  EXPECT_EQ(ExitStatus([&] { ReadConfigNaming("USERINFO.DAT"); }), 1);
  EXPECT_NE(ErrorLog().find("ERROR #  53  in Line 75 "), std::string::npos) << ErrorLog();
}

TEST_F(DropOpenTest, DropFileWhoseDirectoryCannotBeReadIsNoMissingFile) {
  // The drop file in mixed case, so that its directory is read to find it; the read fails.
  ASSERT_EQ(mkdir("node1", 0755), 0);
  std::ofstream("node1/Door.Sys", std::ios::binary) << kDoorSysText;
  int status = 0;
  {
    DirectoryReadSeam failing([](const std::string& dir, DIR* d) -> dirent* {
      if (dir.find("node1") == std::string::npos) return DirectoryReadSeam::Real(d);
      errno = EIO;
      return nullptr;
    });
    status = ExitStatus([&] { ReadConfigNaming("NODE1/DOOR.SYS"); });
  }
  EXPECT_EQ(status, 1);
  EXPECT_NE(ErrorLog().find("ERROR #  57  in Line"), std::string::npos) << ErrorLog();
}

TEST_F(DropOpenTest, ConfigurationFailures) {
  // No name: the program ends with its message.
  Door().CommandLine = "";
  EXPECT_EQ(ExitStatus([] { DoorReadConfig(); }), 1);
  EXPECT_NE(Screen().find("No Configuration file has been specified!"), std::string::npos);
  // A file that cannot be opened: the error trap.
  Door().CommandLine = "nosuch.cfg /FD";
  EXPECT_EQ(ExitStatus([] { DoorReadConfig(); }), 1);
  EXPECT_NE(ErrorLog().find("ERROR #  53  in Line 10 "), std::string::npos);
  // A drop file of no known kind.
  console.Clear();
  EXPECT_EQ(ExitStatus([&] { ReadConfigNaming("/bbs/chain.txt"); }), 1);
  EXPECT_NE(Screen().find("Configuration error!  You must specify the path to one of the"),
            std::string::npos);
  EXPECT_NE(Screen().find("DOOR32.SYS, USERS.SYS, PCBOARD.SYS, DOOR.SYS, CALLINFO.BBS, "
                          "USERINFO.DAT,"),
            std::string::npos);
  EXPECT_NE(Screen().find("DORINFOx.DEF, SFDOORS.DAT, GTUSER.BBS, or TRIBBS.SYS."),
            std::string::npos);
}

TEST_F(DropOpenTest, ARefusedKindGoesToAGameLogThatIsThereAndCreatesNone) {
  EXPECT_EQ(ExitStatus([&] { ReadConfigNaming("/bbs/chain.txt"); }), 1);
  EXPECT_FALSE(FileExists("brindlox.log"));
  EXPECT_FALSE(FileExists("brindlox.lck"));

  WriteFile("brindlox.log", "earlier\r\n");  // three seconds later: the first refusal's delay
  DoorRearmSessionEndHook();
  EXPECT_EQ(ExitStatus([&] { ReadConfigNaming("/bbs/chain.txt"); }), 1);
  EXPECT_EQ(File("brindlox.log"), "earlier\r\n03-05-2024 10:00:03 Configuration error: "
                                  "/BBS/CHAIN.TXT is no drop file the door reads\r\n");
}

TEST_F(DropOpenTest, ACallerOnStdioIsToldInOneLineBeforeTheDelayWhenTheDoorCannotStart) {
  const std::string kLine = "Sorry, the game cannot start right now. The sysop has been told.\r\n";
  WriteFile("chain.cfg", "/bbs/chain.txt\r\nBBS\r\nA\r\nB\r\n");
  WriteFile("GTUSER.BBS", "A JOE CALLER 1 38400 ANSI 01-01-24 60 60 10:00\n");
  std::filesystem::create_directories("node9/door.sys");
  std::filesystem::create_directory("big");
  WriteFile("big/door.sys", std::string(1 << 20, 'x'));
  std::filesystem::create_directories("pcb");
  WriteFile("pcb/USERS.SYS", std::string(258, '\0'));        // no PCBOARD.SYS beside it
  std::filesystem::create_directories("nospeed");
  WriteFile("nospeed/PCBOARD.SYS", std::string(128, ' '));  // no connection speed
  const struct {
    const char* what;
    std::function<void()> start;
    bool delays = true;  // the refusal waits before it ends
  } failures[] = {
      {"no configuration name", [] { Door().CommandLine = " door.cfg"; DoorReadConfig(); }},
      {"an unknown kind", [] { Door().CommandLine = "chain.cfg"; DoorReadConfig(); }},
      {"a missing drop file", [this] { ReadConfigNaming("nothere/door.sys"); }},
      {"a directory in the drop file's place", [this] { ReadConfigNaming("node9/door.sys"); }},
      {"a drop file too long to be one", [this] { ReadConfigNaming("big/door.sys"); }},
      {"GTUSER.BBS without a configuration", [] { Door().CommandLine = "gtuser.bbs"; DoorReadConfig(); }},
      {"a USERS.SYS without its PCBOARD.SYS", [this] { ReadConfigNaming("pcb/users.sys"); }},
      {"a PCBOARD.SYS without a connection speed", [this] { ReadConfigNaming("nospeed/pcboard.sys"); },
       false},
      {"the error trap", [] { DoorErrorTrap(53, 10); }},
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f.what);
    for (bool sysopScreen : {false, true}) {
      ConnectCaller();
      port.Close();  // the start fails before the caller's channel is open
      Door().CallerOnStdio = true;
      if (!sysopScreen) UseNoConsole();
      CapturedOutput out(STDOUT_FILENO);
      std::string atFirstDelay = "<no delay>";
      clock.before_delay = [&] {
        if (atFirstDelay == "<no delay>") atFirstDelay = out.Take();
      };
      EXPECT_EQ(ExitStatus(f.start), 1);
      clock.before_delay = nullptr;
      out.Restore();
      // With a sysop screen the sysop sees the reason there, and the caller's line is not sent.
      EXPECT_EQ(atFirstDelay, !f.delays ? "<no delay>" : sysopScreen ? "" : kLine);
      EXPECT_EQ(out.Take(), sysopScreen ? "" : kLine);
    }
  }
  // Not on standard input/output, or the channel already open: the caller sees the door itself.
  for (bool onStdio : {false, true}) {
    ConnectCaller();
    UseNoConsole();
    Door().CallerOnStdio = onStdio;
    if (!onStdio) port.Close();
    CapturedOutput out(STDOUT_FILENO);
    EXPECT_EQ(ExitStatus([] { DoorErrorTrap(53, 5); }), 1);
    out.Restore();
    EXPECT_EQ(out.Take(), "");
  }
}

// A drop file that is no regular file (a FIFO, which would block the door at its open; a link
// to /dev/zero, which would never end) or is larger than any drop file is refused at once with
// the error path, whatever its reader.
TEST_F(DropOpenTest, AFifoADeviceOrAnOversizeDropFileIsRefusedWithoutWaiting) {
  for (const char* dir : {"fifo", "zero", "big"}) std::filesystem::create_directory(dir);
  ASSERT_EQ(mkfifo("fifo/door.sys", 0666), 0);
  ASSERT_EQ(mkfifo("fifo/pcboard.sys", 0666), 0);
  ASSERT_EQ(symlink("/dev/zero", "zero/door.sys"), 0);
  ASSERT_EQ(symlink("/dev/zero", "zero/dorinfo1.def"), 0);
  WriteFile("big/door.sys", "COM1:\n" + std::string(3 << 20, '\n'));
  for (const char* drop : {"fifo/door.sys", "fifo/pcboard.sys", "zero/door.sys",
                           "zero/dorinfo1.def", "big/door.sys"}) {
    SCOPED_TRACE(drop);
    DeleteFile("KELVANE.ERR");
    ConnectCaller();
    EXPECT_EQ(ExitStatus([&] { ReadConfigNaming(drop); }), 1);
    EXPECT_NE(ErrorLog().find("Kelvane: ERROR # "), std::string::npos);
  }
}

// Control bytes and an overlong line give error 57, while a number that does not fit gives error
// 6. The first text is built with an explicit length because it holds a zero byte, which would
// otherwise end the string.
TEST_F(DropOpenTest, DamagedTextDropFilesGoToTheErrorTrap) {
  const struct {
    std::string text;
    const char* log;
  } rows[] = {
      {std::string("COM1:\n38400\n\x01\x02\xff\x00garbage\n", 22), "ERROR #  57  in Line 30 "},
      {"COM1:\n" + std::string(5000, 'A') + "\n", "ERROR #  57  in Line 30 "},
      {"COM1:\n38400\n8\n99999999999\n", "ERROR #  6  in Line 30 "},  // beyond 32 bits
  };
  for (const auto& r : rows) {
    DeleteFile("KELVANE.ERR");
    WriteFile("door.sys", r.text);
    EXPECT_EQ(ExitStatus([&] { ReadConfigNaming("DOOR.SYS"); }), 1);
    EXPECT_NE(ErrorLog().find(r.log), std::string::npos) << ErrorLog();
    // The failed read must leave the host's file byte for byte as it was.
    EXPECT_EQ(File("door.sys"), r.text);
  }
}

TEST_F(DropOpenTest, ExtraLinesAndEndOfFileMarkerIgnored) {
  std::string text = kDoorSysText;
  for (int i = 11; i <= 60; ++i) text += "L" + std::to_string(i) + "\n";
  DoorState d;
  ParseDoorSys(text + "\x1a junk", d);
  EXPECT_EQ(d.KeptLines.size(), 52u);
  EXPECT_EQ(d.KeptLines[49], "L50");
  // Control bytes behind the end-of-file marker are not looked at, so they raise no error and the
  // name still reads.
  ParseDoorSys(std::string(kDoorSysText) + "\x1a\x01\x02", d);
  EXPECT_EQ(d.UserName, "JOHN SMITH");
}

// Files cut short right after the caller's name: the missing lines read as empty texts and 0,
// and the write-back is still built from what was kept.
TEST_F(DropOpenTest, TextKindsCutShortReadTheRestAsEmpty) {
  const struct {
    const char* kind;
    void (*parse)(std::string_view, DoorState&);
    // Null for a kind that has no write-back; the loop then stops after the checks of the parsed
    // fields.
    std::string (*build)(const DoorState&);
    std::string text;
    const char* name;
    int time;
  } rows[] = {
      {"CALLINFO.BBS", ParseCallInfo, BuildCallInfo, "JOHN SMITH\r\n", "JOHN SMITH", 0},
      {"DORINFO1.DEF",
       [](std::string_view t, DoorState& d) { ParseDorInfo(t, "DORINFO1.DEF", d); }, BuildDorInfo,
       "Owl's Nest\nJo\nSysop\nCOM1\n38400 BAUD,N,8,1\n 0\nJANE\nDOE\n", "JANE DOE", 0},
      {"SFDOORS.DAT", ParseSfDoors, BuildSfDoors, "42\r\nJOHN SMITH\r\n", "JOHN SMITH", 0},
      {"TRIBBS.SYS", ParseTriBbs, BuildTriBbs, "42\nJOHN SMITH", "JOHN SMITH", 0},
      // No limits and no logon time ("SMITH" holds none: minute 0): the ten hours since count.
      {"GTUSER.BBS", ParseGtUser, nullptr, "A JOHN SMITH", "JOHN SMITH", -600},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.kind);
    DoorState d;
    r.parse(r.text, d);
    EXPECT_EQ(d.UserName, r.name);
    // In the GTUSER.BBS row the clock stands at 10:00, minute 600, and the logon counts as minute
    // 0, so 0 - 600 gives -600.
    EXPECT_EQ(d.TimeAllowed, r.time);
    EXPECT_EQ(d.MinutesUsed, 0);
    if (r.build == nullptr) continue;
    const std::string out = r.build(d);
    // The texts end their lines with LF, with CR LF or not at all, so the first line is cut at
    // whichever comes first. The output must then repeat it followed by CR LF, the two extra
    // characters compared below.
    std::string first_line = r.text.substr(0, r.text.find_first_of("\r\n"));
    EXPECT_EQ(out.substr(0, first_line.size() + 2), first_line + "\r\n") << out;
  }
}

TEST_F(DropOpenTest, WriteBackThatCannotBeWrittenIsARunTimeError) {
  ASSERT_EQ(mkdir("node", 0755), 0);
  WriteFile("node/door.sys", kDoorSysText);
  ReadConfigNaming("NODE/DOOR.SYS");
  std::filesystem::remove_all("node");
  ASSERT_EQ(mkdir("node", 0755), 0);
  ASSERT_EQ(mkdir("node/door.sys", 0755), 0);  // a directory where the file should be
  EXPECT_EQ(ExitStatus([] { DoorWriteBack(); }), 1);
  EXPECT_NE(ErrorLog().find("in Line 90 "), std::string::npos) << ErrorLog();
}

// Kind 0 has nothing to write and reports false. DOOR32.SYS also writes nothing but reports true,
// so a caller must not take true as proof that the file changed.
TEST_F(DropOpenTest, WriteBackOfAKindWithoutATable) {
  Door().DropKind = 0;
  EXPECT_FALSE(DoorWriteBack());
  Door().DropKind = dropkind::kDoor32;
  EXPECT_TRUE(DoorWriteBack());
}

}  // namespace

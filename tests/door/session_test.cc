// Session control: start-up, time accounting, inactivity and time limits, carrier loss, the error
// trap and its log, and the exit with its farewell.
#include <signal.h>
#include <sys/stat.h>

#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>

#include "door/door_fixture.h"
#include "door/dropfile_parse.h"
#include "platform/file_write.h"
#include "platform/port.h"
#include "platform/runtime_error.h"

namespace {

class SessionTest : public DoorFixture {
 protected:
  void SetUp() override {
    DoorFixture::SetUp();
    DoorState& d = Door();
    d.ProgramName = "Brindlox";
    d.ProgramVersion = " v1.10";
    d.BbsName = "Owl's Nest";
    d.DropKind = 5;  // DOOR32.SYS, which is never written back: the exit writes nothing
    DoorSetSessionEndHook([this] {
      ++hook_runs;
      sent_before_hook = port.sent;
    });
  }

  std::string ErrorLog() { return ReadWholeFile("KELVANE.ERR").value_or("<none>"); }

  int hook_runs = 0;
  std::string sent_before_hook = "<hook not run>";
};

// A door configuration file and a DORINFO1.DEF for a caller on `comPort`. A WWIV-style host
// writes COM0 for a telnet caller, so the drop file itself claims a local session.
void WriteDropFiles(DoorFixture& f, const std::string& comPort = "COM0") {
  f.WriteFile("door.cfg", "DORINFO1.DEF\r\nOwl's Nest\r\nJo\r\nSysop\r\n");
  f.WriteFile("DORINFO1.DEF", "Owl's Nest\r\nJo\r\nSysop\r\n" + comPort +
                                  "\r\n38400 BAUD,N,8,1\r\n 0\r\nJANE\r\nDOE\r\n"
                                  "Springfield\r\n1\r\n20\r\n45\r\n-1\r\n");
}

// ---- Start-up ----

TEST_F(SessionTest, LocalPlayOnlyForTheWholeWordLocal) {
  struct Case {
    const char* command;
    bool local;
  } cases[] = {
      {"LOCAL", true},
      {"local", true},
      {"game.cfg LOCAL", true},
      {"/usr/local/door.cfg", false},  // a path under /usr/local is a configuration file
      {"LOCALS", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    DoorResetState();
    Door().console = &console;
    Door().CommandLine = c.command;
    bool ended = false;
    try {
      DoorInit();
    } catch (const SessionEnd&) {
      ended = true;  // no such configuration file: the error trap
    }
    EXPECT_EQ(Door().LocalSession, c.local);
    EXPECT_EQ(ended, !c.local);
  }
}

TEST_F(SessionTest, OutsideTheGameDirectoryNothingIsReadOrWritten) {
  WriteDropFiles(*this);
  const std::vector<std::string> before = {"door.cfg", "dorinfo1.def"};
  const std::string dir = std::filesystem::current_path().string();
  for (const char* command : {"LOCAL", "door.cfg", "nosuch.cfg"}) {
    SCOPED_TRACE(command);
    const bool local = command[0] == 'L';
    ConnectCaller();
    Door().port = nullptr;  // the channel is chosen later: none yet
    Door().ProgramName = "Brindlox";
    Door().CommandLine = command;
    Door().GameDirectoryFile = "sysop.cfg";
    console.Clear();
    DoorRearmSessionEndHook();
    CapturedOutput out(STDOUT_FILENO), err(STDERR_FILENO);
    EXPECT_EQ(ExitStatus([] { DoorInit(); }), 1);
    out.Restore();
    err.Restore();
    std::vector<std::string> after;
    for (const auto& e : std::filesystem::directory_iterator(".")) after.push_back(e.path().filename());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before);  // no log, no lock file, no error log
    EXPECT_EQ(Door().UserName, "");  // neither the drop file nor the local defaults
    if (local) {
      // The sysop at the local screen reads why.
      const std::string dirLine = "Directory: " + dir;
      EXPECT_EQ(console.Model().RowText(2).substr(0, 52),
                "Brindlox cannot start: this directory holds no game.");
      EXPECT_EQ(console.Model().RowText(3).substr(0, dirLine.size() + 1), dirLine + " ");
      EXPECT_EQ(console.Model().RowText(4).substr(0, 60),
                "Missing:   sysop.cfg (start the door in its game directory) ");
      EXPECT_EQ(err.Take(), "");
    } else {
      // A caller on standard input/output: the host's log gets the reason, the caller a line.
      EXPECT_EQ(err.Take(), "Brindlox: cannot start in " + dir +
                                ": it holds no game (sysop.cfg is missing)\n");
      EXPECT_EQ(out.Take(), "Sorry, the game cannot start right now. The sysop has been told.\r\n");
    }
  }
  // In a game directory the start goes on.
  WriteFile("Sysop.Cfg", "");
  ConnectCaller();
  Door().port = nullptr;
  Door().CommandLine = "door.cfg";
  Door().GameDirectoryFile = "sysop.cfg";
  DoorInit();
  EXPECT_EQ(Door().UserName, "JANE DOE");
}

TEST_F(SessionTest, LocalDefaults) {
  clock.SetWall(WallTime{2024, 3, 5, 9, 7, 30});
  Door().port = nullptr;
  Door().CommandLine = "LOCAL";
  DoorInit();
  const DoorState& d = Door();
  EXPECT_EQ(d.UserName, "SysOp");
  EXPECT_EQ(d.UserFirstName, "SysOp");
  EXPECT_EQ(d.TimeAllowed, 999);
  EXPECT_EQ(d.TimesOn, 1);
  EXPECT_EQ(d.BbsName, "Local");
  EXPECT_EQ(d.ComPort, 1);
  EXPECT_EQ(d.LocalOnly, 1);
  EXPECT_EQ(d.NodeNumber, 1);
  EXPECT_EQ(d.LogonTime, "09:07");
  EXPECT_EQ(d.LogonMinute, 9 * 60 + 7);
  EXPECT_EQ(d.LastCallDate, "030524");
  EXPECT_EQ(d.BaudRate, "LOCAL");
  EXPECT_EQ(d.DteRate, "LOCAL");
  EXPECT_EQ(d.AnsiMode, -1);
  EXPECT_EQ(d.ColourMode, -1);
  EXPECT_EQ(d.DoorStartMinute, 9 * 60 + 7);
  EXPECT_EQ(d.TimeLeft, 999);
  EXPECT_TRUE(d.SysopConsole);
}

TEST_F(SessionTest, StartupDrawsTheBarBelowTheWorkArea) {
  Door().port = nullptr;
  Door().StatusLineOff = 0;
  Door().ProgramName = "Brindlox";
  Door().CommandLine = "LOCAL";
  DoorInit();
  const std::string bar = console.Model().RowText(24);
  EXPECT_EQ(bar.substr(0, 16), "1 (LOCAL) SysOp ");
  // Text at the bottom of the work area scrolls rows 1-23 only.
  DoorPrint("bottom line", {.row = 23, .col = 1, .newline = true});
  DoorPrint("next", {.newline = true});
  EXPECT_EQ(console.Model().RowText(24), bar);
  EXPECT_EQ(console.Model().RowText(21).substr(0, 11), "bottom line");
  EXPECT_EQ(console.Model().RowText(22).substr(0, 4), "next");
}

TEST_F(SessionTest, CommandLineSwitches) {
  setenv("IRQ", "7", 1);
  struct Case {
    const char* command;
    int irq, fossil;
  } cases[] = {
      {"LOCAL /3", 3, 0},
      {"LOCAL /FD", 0, 1},  // the letters FD read as a number give 0
      {"LOCAL /5 %IRQ%", 7, 0},
      {"LOCAL", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    DoorResetState();
    Door().console = &console;
    Door().CommandLine = c.command;
    DoorInit();
    EXPECT_EQ(Door().Irq, c.irq);
    EXPECT_EQ(Door().FossilMode, c.fossil);
  }
  unsetenv("IRQ");
}

TEST_F(SessionTest, BbsCallerOnAChannelIsRemoteWhateverTheDropFileSays) {
  WriteDropFiles(*this);
  port.Close();
  Door().LocalOnly = 1;
  Door().CommandLine = "door.cfg /FD";
  DoorInit();
  const DoorState& d = Door();
  EXPECT_EQ(d.BaudRate, "LOCAL");  // the drop file's own value is kept for the write-back
  EXPECT_EQ(d.LocalOnly, 0);
  EXPECT_TRUE(port.IsOpen());
  EXPECT_EQ(d.FossilResult, 6484);
  EXPECT_EQ(d.UserName, "JANE DOE");
  EXPECT_EQ(d.TimeLeft, 45);
}

// ---- Time accounting ----

TEST_F(SessionTest, UpdateTimeCountsFromTheDoorsStartAndAcrossMidnight) {
  struct Case {
    int startH, startM, logonMinute, nowH, nowM, allowed, adjust;
    int minutes, used, left;
  } cases[] = {
      {10, 0, 9 * 60 + 50, 10, 25, 60, 0, 25, 35, 35},
      {23, 50, 23 * 60 + 40, 0, 10, 60, 0, 20, 30, 40},    // midnight passed
      {10, 0, 10 * 60, 10, 5, 60, -15, 5, 5, 70},          // the sysop gave 15 minutes
      {10, 0, 10 * 60, 11, 30, 60, 0, 90, 90, 0},          // never below 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.startH * 100 + c.startM);
    DoorState& d = Door();
    d.DoorStartMinute = c.startH * 60 + c.startM;
    d.LogonMinute = c.logonMinute;
    d.TimeAllowed = c.allowed;
    d.TimeAdjust = c.adjust;
    clock.SetWall(WallTime{2024, 3, 5, c.nowH, c.nowM, 0});
    DoorUpdateTime();
    EXPECT_EQ(d.DoorMinutes, c.minutes);
    EXPECT_EQ(d.MinutesUsed, c.used);
    EXPECT_EQ(d.TimeLeft, c.left);
  }
}

// ---- Inactivity and the time limit ----

TEST_F(SessionTest, KeyboardTimeoutMessage) {
  struct Case {
    int timeout;
    const char* message;
    int limitSeconds;
  } cases[] = {
      {240, "Keyboard timeout after 4.0 minutes . . .", 240},
      {90, "Keyboard timeout after 1.50 minutes . . .", 90},
      {30, "Keyboard timeout after 5.0 minutes . . .", 300},  // below 60 means 300
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.timeout);
    DoorRearmSessionEndHook();
    port.Open();
    port.ClearSent();
    Door().LocalOnly = 0;
    Door().KeyboardTimeout = c.timeout;
    Door().LastActivityMs = clock.MonotonicMs();
    clock.Advance(c.limitSeconds * 1000LL);
    DoorTimeCheck(Door().LastActivity);  // exactly at the limit: not yet
    EXPECT_EQ(port.sent.find("Keyboard timeout"), std::string::npos);
    clock.Advance(1000);
    EXPECT_EQ(ExitStatus([] { DoorTimeCheck(Door().LastActivity); }), 0);
    EXPECT_NE(port.sent.find(c.message), std::string::npos) << port.sent;
    EXPECT_NE(port.sent.find("Thank you for using"), std::string::npos);
  }
}

TEST_F(SessionTest, InactivityIsMeasuredAcrossMidnight) {
  clock.SetWall(WallTime{2024, 3, 5, 23, 58, 0});
  Door().LastActivity = DoorSecondsNow();
  Door().LastActivityMs = clock.MonotonicMs();
  clock.Advance(241 * 1000);  // 00:02:01 the next day
  EXPECT_EQ(ExitStatus([] { DoorTimeCheck(Door().LastActivity); }), 0);
  EXPECT_NE(port.sent.find("Keyboard timeout after 4.0 minutes"), std::string::npos);
}

TEST_F(SessionTest, TwoMinutesLeftGoOnOneEnds) {
  Door().TimeLeft = 2;
  DoorTimeCheck(Door().LastActivity);
  EXPECT_EQ(port.sent.find("expired"), std::string::npos);
  Door().TimeLeft = 1;
  EXPECT_EQ(ExitStatus([] { DoorTimeCheck(Door().LastActivity); }), 0);
  EXPECT_NE(port.sent.find("Sorry, but your time has expired!"), std::string::npos);
  EXPECT_NE(port.sent.find("Thank you for using"), std::string::npos);
  EXPECT_EQ(hook_runs, 1);
}

TEST_F(SessionTest, PortRefreshKeepsALiveCallerConnected) {
  Door().BaudRate = "38400";
  for (int idle : {49, 50, 53, 55, 56, 110, 115}) {
    Door().LastActivityMs = clock.MonotonicMs() - idle * 1000LL;
    DoorTimeCheck(Door().LastActivity);
    EXPECT_TRUE(port.IsOpen()) << idle;
  }
  port.Send("still here");
  EXPECT_NE(port.sent.find("still here"), std::string::npos);
}

TEST_F(SessionTest, PortRefreshFindsALostCarrier) {
  Door().BaudRate = "38400";
  port.HangUp(clock.MonotonicMs());
  Door().LastActivityMs = clock.MonotonicMs() - 52 * 1000LL;
  EXPECT_EQ(ExitStatus([] { DoorTimeCheck(Door().LastActivity); }), 0);
  EXPECT_NE(console.Model().RowText(10).find("Carrier lost ... Loading Owl's Nest"),
            std::string::npos);
  EXPECT_EQ(hook_runs, 1);
}

// A host's hang-up, and a host stopping the door (systemd's SIGTERM, SIGINT, SIGQUIT), end the
// session the same way at the next poll: the player saved by the hook, no farewell.
TEST_F(SessionTest, HangupAndStopSignalsEndTheSessionAtTheNextPoll) {
  InstallHangupSignal();
  InstallStopSignals();
  for (int sig : {SIGHUP, SIGTERM, SIGINT, SIGQUIT}) {
    for (bool local : {false, true}) {
      SCOPED_TRACE(std::string(strsignal(sig)) + (local ? ", local play" : ", caller"));
      hook_runs = 0;
      DoorRearmSessionEndHook();
      console.Clear(7);
      port.ClearSent();
      Door().LocalSession = local;
      raise(sig);
      EXPECT_EQ(ExitStatus([] { DoorTimeCheck(Door().LastActivity); }), 0);
      EXPECT_EQ(hook_runs, 1);
      const bool carrierShown =
          console.Model().RowText(10).find("Carrier lost ...") != std::string::npos;
      EXPECT_EQ(carrierShown, !local);
      EXPECT_EQ(port.sent.find("Thank you for using"), std::string::npos);
      ClearHangupSignal();
    }
  }
}

// The signal is only noted: work under way (a maintenance printing and waiting, say) goes on to
// the next check, and a second signal while the session ends changes nothing.
TEST_F(SessionTest, AStopSignalIsTakenAtTheNextCheckAndOnlyOnce) {
  InstallHangupSignal();
  InstallStopSignals();
  DoorSetSessionEndHook([this] {
    ++hook_runs;
    raise(SIGTERM);  // the host's second signal, while the player is being saved
    DoorDelay(1);
  });
  // Noted, not acted on in the middle of a screen update; taken at the next check.
  raise(SIGTERM);
  EXPECT_FALSE(EndsSession([] {
    DoorPrint("Running Maintenance", {.row = 5, .col = 1, .centre = true});
  }));
  EXPECT_EQ(hook_runs, 0);
  EXPECT_EQ(ExitStatus([] { DoorTimeCheck(Door().LastActivity); }), 0);
  EXPECT_EQ(hook_runs, 1);
  // A delay is such a check too, and takes the signal at once.
  DoorRearmSessionEndHook();
  const int64_t before = clock.MonotonicMs();
  EXPECT_EQ(ExitStatus([] { DoorDelay(3); }), 0);
  EXPECT_EQ(hook_runs, 2);
  EXPECT_LT(clock.MonotonicMs() - before, 3000);
  ClearHangupSignal();
}

// ---- Carrier loss ----

TEST_F(SessionTest, CarrierLostShowsLocallyOnlyAndExitsWithoutFarewell) {
  port.ClearSent();
  EXPECT_EQ(ExitStatus([] { DoorCarrierLost(); }), 0);
  const std::string row = console.Model().RowText(10);
  EXPECT_EQ(row.substr(19, 35), "Carrier lost ... Loading Owl's Nest");
  EXPECT_EQ(console.Model().At(10, 20).attr, 0x0C);  // light red
  EXPECT_EQ(console.Model().At(10, 40).attr, 0x0B);  // light cyan
  EXPECT_EQ(port.sent.find("Carrier lost"), std::string::npos);
  EXPECT_EQ(port.sent.find("Thank you"), std::string::npos);
  EXPECT_FALSE(port.IsOpen());
}

TEST_F(SessionTest, CarrierLostWritesTheDropFileBackAsARemoteSession) {
  WriteDropFiles(*this, "COM1");
  Door().CommandLine = "door.cfg";
  DoorInit();
  port.HangUp(clock.MonotonicMs());
  EXPECT_EQ(ExitStatus([] { DoorCarrierLost(); }), 0);
  const std::string written = ReadWholeFile("DORINFO1.DEF").value_or("");
  EXPECT_NE(written.find("\r\nCOM1\r\n"), std::string::npos) << written;
  EXPECT_EQ(hook_runs, 1);
}

// ---- The exit ----

TEST_F(SessionTest, FarewellForAPlainCallerIsIndentedByBlanks) {
  // "Thank you for using Brindlox" has 28 characters: 26 blanks. The second line's measure text
  // is "Please wait while " + name + " RELOADS."; a half rounds to the even neighbour.
  struct Case {
    const char* bbs;
    int blanks;
  } cases[] = {
      {"Owl's Nest BBS", 20},  // 41 characters: 19.5 gives 20
      {"Owl Roost II", 20},    // 39 characters: 20.5 gives 20
      {"Owl", 25},             // 30 characters: 25
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bbs);
    port.Open();
    port.ClearSent();
    UsePlainCaller();
    Door().LocalOnly = 0;
    Door().BbsName = c.bbs;
    EXPECT_EQ(ExitStatus([] { DoorExit("y"); }), 0);
    EXPECT_NE(port.sent.find("\r\n" + std::string(26, ' ') + "Thank you for using Brindlox\r\n"),
              std::string::npos)
        << port.sent;
    EXPECT_NE(port.sent.find("\r\n" + std::string(c.blanks, ' ') + "Please wait while " + c.bbs +
                             " reloads. \r\n"),
              std::string::npos)
        << port.sent;
  }
}

TEST_F(SessionTest, FarewellForAnAnsiCallerIsCentredInColour) {
  EXPECT_EQ(ExitStatus([] { DoorExit("Y"); }), 0);
  // 28 characters centred: column 26; the name in light red inside yellow.
  EXPECT_NE(port.sent.find("\x1b[2;26f"), std::string::npos) << port.sent;
  EXPECT_NE(port.sent.find("\x1b[1;31;40mBrindlox"), std::string::npos);
  EXPECT_NE(port.sent.find("Please wait while "), std::string::npos);
}

TEST_F(SessionTest, ExitWithoutFarewell) {
  EXPECT_EQ(ExitStatus([] { DoorExit("N"); }), 0);
  EXPECT_EQ(port.sent.find("Thank you"), std::string::npos);
  EXPECT_FALSE(port.IsOpen());
}

TEST_F(SessionTest, ExitBeforeAnyDropFileShowsTheWriteBackError) {
  Door().DropKind = 0;
  EXPECT_EQ(ExitStatus([] { DoorExit("N"); }), 0);
  EXPECT_EQ(console.Model().RowText(20).substr(19, 27), "Error writing System File!!");
  EXPECT_EQ(console.Model().At(8, 20).ch, '#');  // the banner
}

TEST_F(SessionTest, LocalPlayReturnsToDosWithoutWriteBack) {
  UseLocalPlay();
  Door().LocalSession = true;
  Door().DropKind = 0;
  EXPECT_EQ(ExitStatus([] { DoorExit("Y"); }), 0);
  std::string screen;
  for (int r = 1; r <= 23; ++r) screen += console.Model().RowText(r) + "\n";
  EXPECT_NE(screen.find("Returning you to DOS"), std::string::npos);
  EXPECT_EQ(screen.find("Thank you"), std::string::npos);
  EXPECT_EQ(screen.find("Error writing"), std::string::npos);
}

// ---- The error trap ----

TEST_F(SessionTest, ErrorTextTable) {
  struct Case {
    int number;
    const char* text;
  } cases[] = {{1, "NEXT without FOR"},   {11, "Division by Zero"}, {53, "File not found"},
               {62, "Input Past End"},    {76, "Path not found"},   {8, "Undefined error"},
               {0, "Undefined error"},    {-5, "Undefined error"}};
  for (const Case& c : cases) EXPECT_EQ(DoorErrorText(c.number), c.text) << c.number;
}

TEST_F(SessionTest, ErrorLogLines) {
  // The trap waits two seconds before it writes the log.
  clock.SetWall(WallTime{2026, 12, 22, 14, 5, 7});
  EXPECT_EQ(ExitStatus([] { DoorErrorTrap(53, 30); }), 1);
  clock.SetWall(WallTime{2027, 1, 2, 3, 4, 3});
  DoorRearmSessionEndHook();
  EXPECT_EQ(ExitStatus([] { DoorErrorTrap(11, -2); }), 1);
  EXPECT_EQ(ErrorLog(),
            "Kelvane: ERROR #  53  in Line 30  ON 12-22-2026 AT 14:05:09\r\n"
            "Kelvane: ERROR #  11  in Line-2  ON 01-02-2027 AT 03:04:05\r\n");
  EXPECT_TRUE(std::filesystem::is_regular_file("KELVANE.ERR"));  // the name the sysop looks for
  EXPECT_FALSE(std::filesystem::exists("kelvane.err"));
}

TEST_F(SessionTest, ErrorLogOfAnySpellingIsAppendedTo) {
  for (const char* name : {"kelvane.err", "Kelvane.Err"}) {
    SCOPED_TRACE(name);
    WriteFile(name, "old\r\n");
    DoorRearmSessionEndHook();
    EXPECT_EQ(ExitStatus([] { DoorErrorTrap(53, 30); }), 1);
    EXPECT_EQ(ReadWholeFile(name).value_or("").substr(0, 22), "old\r\nKelvane: ERROR # ");
    EXPECT_FALSE(std::filesystem::exists("KELVANE.ERR"));
    std::filesystem::remove(name);
  }
}

TEST_F(SessionTest, ErrorTrapScreen) {
  EXPECT_EQ(ExitStatus([] { DoorErrorTrap(53, 5); }), 1);
  const ScreenModel& m = console.Model();
  // "E" of the banner: a full top row of seven dots from column 20, blinking white on red.
  for (int col = 20; col <= 26; ++col) {
    EXPECT_EQ(m.At(8, col).ch, '#') << col;
    EXPECT_EQ(m.At(8, col).attr, 207) << col;
  }
  EXPECT_EQ(m.At(8, 27).ch, ' ');
  EXPECT_EQ(m.At(9, 20).ch, '#');
  EXPECT_EQ(m.At(9, 22).ch, ' ');
  EXPECT_EQ(m.RowText(20).substr(19, 31), "File not found  Aborting.......");
  EXPECT_EQ(m.At(20, 20).attr, 0x8C);  // blinking light red
  EXPECT_EQ(m.At(20, 40).attr, 0x0F);
  // Location 5 is not one of the local-only locations: the caller is told too.
  EXPECT_NE(port.sent.find("File not found"), std::string::npos);
}

TEST_F(SessionTest, ErrorTrapAtAStartupLocationShowsLocallyOnly) {
  EXPECT_EQ(ExitStatus([] { DoorErrorTrap(53, 40); }), 1);
  EXPECT_EQ(port.sent.find("File not found"), std::string::npos);
  EXPECT_NE(console.Model().RowText(20).find("File not found"), std::string::npos);
}

TEST_F(SessionTest, ErrorTrapEndsCleanlyWhenTheLogCannotBeWritten) {
  ASSERT_EQ(mkdir("KELVANE.ERR", 0755), 0);  // a directory where the log should be
  EXPECT_EQ(ExitStatus([] { DoorErrorTrap(61, 10); }), 1);
  EXPECT_EQ(hook_runs, 1);
}

// A full disk at the end of a session: the hook's save fails, the drop file's write-back fails
// and so does the error log's line. The write-back's failure takes the error trap, whose own
// failed write ends nothing a second time.
TEST_F(SessionTest, FailedWritesWhileTheSessionEndsEndItOnceInTheErrorTrap) {
  DoorSetSessionEndHook([this] {
    ++hook_runs;
    AppendToFile("brindlox.ply", "a record");  // the player saved offline
  });
  Door().DropKind = dropkind::kDoorSys;
  Door().DropFileActual = "DOOR.SYS";
  WriteFile("DOOR.SYS", "COM1:\r\n");
  int writes = 0;
  SetFileWriteHook([&writes](const std::string& path, int, const char*, size_t,
                             int64_t) -> ssize_t {
    // The lock file's note of who holds a lock is no game file: not counted.
    if (path != "brindlox.lck") ++writes;
    errno = ENOSPC;
    return -1;
  });
  const int status = ExitStatus([] { DoorExit("N"); });
  SetFileWriteHook(nullptr);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(hook_runs, 1);
  EXPECT_EQ(writes, 3);  // the save, the write-back, the log line: each tried once
  EXPECT_EQ(ReadWholeFile("DOOR.SYS").value_or(""), "COM1:\r\n");  // the host's file as it was
  EXPECT_EQ(ReadWholeFile("KELVANE.ERR").value_or(""), "");
  EXPECT_NE(console.Model().RowText(20).find("Disk Full"), std::string::npos);
}

// ---- Every way out runs the session-end hook first, once ----

TEST_F(SessionTest, SessionEndHookRunsFirstOnEveryWayOut) {
  struct Case {
    const char* name;
    void (*end)(FakeClock&);
    int status;
  } cases[] = {
      {"quit", [](FakeClock&) { DoorExit("Y"); }, 0},
      {"lost caller", [](FakeClock&) { DoorExit("N"); }, 0},
      {"error", [](FakeClock&) { DoorErrorTrap(62, 100); }, 1},
      {"carrier", [](FakeClock&) { DoorCarrierLost(); }, 0},
      {"inactivity",
       [](FakeClock& c) {
         c.Advance(241 * 1000);
         DoorTimeCheck(Door().LastActivity);
       },
       0},
      {"time expired",
       [](FakeClock&) {
         Door().TimeLeft = 0;
         DoorTimeCheck(Door().LastActivity);
       },
       0},
      {"sysop F8", [](FakeClock&) { DoorSysopKey(pckey::kF8); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    port.Open();
    port.ClearSent();
    Door().LocalOnly = 0;
    Door().TimeLeft = 60;
    Door().LastActivityMs = clock.MonotonicMs();
    hook_runs = 0;
    DoorRearmSessionEndHook();
    EXPECT_EQ(ExitStatus([&] { c.end(clock); }), c.status);
    EXPECT_EQ(hook_runs, 1);
    EXPECT_EQ(sent_before_hook.find("Thank you"), std::string::npos);
    EXPECT_EQ(sent_before_hook.find("Aborting"), std::string::npos);
    EXPECT_FALSE(port.IsOpen());
  }
}

}  // namespace

// The sysop's log: standard error of its own keeps the sysop's lines; standard error that is the
// caller's line (the same pty or socket) sends them to the game log or the system log, and the
// start-up's refusals and failed drop files reach it naming the file and the directory.
#include <pty.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "data/values.h"
#include "door/dropfile_test_util.h"
#include "door/sysop_log.h"

namespace {

// A descriptor of this process put in another's place until the end of the scope.
class Redirect {
 public:
  Redirect(int fd, int target) : fd_(fd), saved_(dup(fd)) { dup2(target, fd); }
  ~Redirect() {
    if (saved_ < 0) {
      close(fd_);  // it was not open before
      return;
    }
    dup2(saved_, fd_);
    close(saved_);
  }
  Redirect(const Redirect&) = delete;
  Redirect& operator=(const Redirect&) = delete;

 private:
  int fd_, saved_;
};

// Everything waiting on a descriptor, without blocking.
std::string Drain(int fd) {
  std::string all;
  char buf[2048];
  ssize_t n;
  while ((n = recv(fd, buf, sizeof buf, MSG_DONTWAIT)) > 0) all.append(buf, static_cast<size_t>(n));
  if (n < 0 && errno == ENOTSOCK)
    while ((n = read(fd, buf, sizeof buf)) > 0) all.append(buf, static_cast<size_t>(n));
  return all;
}

// A pty, its master side non-blocking: what reaches the caller's screen is read there.
struct Pty {
  Pty() {
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) == 0)
      fcntl(master, F_SETFL, O_NONBLOCK);
  }
  ~Pty() {
    close(master);
    close(slave);
  }
  int master = -1, slave = -1;
};

class SysopLogTest : public DropFileTest {
 protected:
  void SetUp() override {
    DropFileTest::SetUp();
    Door().ProgramName = "Brindlox";
    Door().GameDirectoryFile = "sysop.cfg";
    dir = std::filesystem::current_path().string();
    // The system log's stand-in: a datagram socket bound where the door is told to send.
    syslog_fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string path = dir + "/log";
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    ASSERT_EQ(bind(syslog_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    const char* old = std::getenv("BRINDLOX_SYSLOG");
    old_syslog = old ? old : "";
    setenv("BRINDLOX_SYSLOG", path.c_str(), 1);
  }
  void TearDown() override {
    setenv("BRINDLOX_SYSLOG", old_syslog.c_str(), 1);
    close(syslog_fd);
    DropFileTest::TearDown();
  }
  std::string GameLog() { return ReadWholeFile("brindlox.log").value_or(""); }
  std::string Stamp() { return TodayText() + " " + TimeText() + " "; }

  std::string dir, old_syslog;
  int syslog_fd = -1;
};

TEST_F(SysopLogTest, TheLineGoesWhereTheCallerCannotReadIt) {
  enum class Where { kStderr, kGameLog, kSystemLog };
  struct Case {
    const char* what;
    bool onCallersPty;     // standard error is the pty the caller's channel is on
    bool channelIsStdio;   // the caller on standard input/output (else on descriptor 7)
    bool gameDirectory;
    Where where;
  } cases[] = {
      {"standard error a pipe of its own", false, true, true, Where::kStderr},
      {"standard error another terminal", false, false, false, Where::kStderr},
      {"the caller's pty, in a game directory", true, true, true, Where::kGameLog},
      {"the caller's pty, no game here", true, true, false, Where::kSystemLog},
      {"the caller's descriptor", true, false, true, Where::kGameLog},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeleteFile("brindlox.log");
    DeleteFile("sysop.cfg");
    if (c.gameDirectory) WriteFile("sysop.cfg", "");
    Pty caller, other;
    std::string onStderr, onCallersScreen;
    {
      Redirect channel(c.channelIsStdio ? STDOUT_FILENO : 7, caller.slave);
      SetCallerLineForSysopLog(c.channelIsStdio ? std::vector<int>{0, 1} : std::vector<int>{7});
      if (c.onCallersPty) {
        Redirect err(STDERR_FILENO, caller.slave);
        LogForSysop("Brindlox: a line for the sysop");
      } else if (c.channelIsStdio) {
        CapturedOutput err(STDERR_FILENO);
        LogForSysop("Brindlox: a line for the sysop");
        err.Restore();
        onStderr = err.Take();
      } else {
        Redirect err(STDERR_FILENO, other.slave);
        LogForSysop("Brindlox: a line for the sysop");
      }
    }
    onCallersScreen = Drain(caller.master);
    if (!c.onCallersPty && !c.channelIsStdio) onStderr = Drain(other.master);
    const std::string syslog = Drain(syslog_fd);

    EXPECT_EQ(onCallersScreen, "");
    EXPECT_EQ(onStderr.find("Brindlox: a line for the sysop") != std::string::npos,
              c.where == Where::kStderr)
        << onStderr;
    EXPECT_EQ(GameLog(), c.where == Where::kGameLog
                             ? Stamp() + "Brindlox: a line for the sysop\r\n"
                             : "");
    if (c.where == Where::kSystemLog) {
      // Facility user, severity error, the time, the program's name and its process.
      EXPECT_EQ(syslog.rfind("<11>", 0), 0u) << syslog;
      EXPECT_NE(syslog.find("[" + std::to_string(getpid()) + "]: Brindlox: a line for the sysop"),
                std::string::npos)
          << syslog;
      EXPECT_EQ(syslog.find('\n'), std::string::npos);
    } else {
      EXPECT_EQ(syslog, "");
    }
  }
}

// Local play and a host's log on a pty the caller is not on: standard error stays the sysop's.
TEST_F(SysopLogTest, NoChannelNamedKeepsStandardError) {
  Pty terminal;
  SetCallerLineForSysopLog({});
  {
    Redirect in(STDIN_FILENO, terminal.slave);
    Redirect err(STDERR_FILENO, terminal.slave);
    LogForSysop("Brindlox: local");
  }
  EXPECT_EQ(Drain(terminal.master), "Brindlox: local\r\n");  // the pty's own line end
  EXPECT_EQ(GameLog(), "");
  EXPECT_EQ(Drain(syslog_fd), "");
}

// A start that fails in the drop-file readers or the configuration file, with the caller on the
// pty that is also standard error: KELVANE.ERR keeps its line, the game log gets one naming the
// file looked for and the directory, and the caller reads the plain line alone.
TEST_F(SysopLogTest, AFailedStartNamesTheFileAndTheDirectoryToTheSysopOnly) {
  WriteFile("sysop.cfg", "");
  std::filesystem::create_directories("node2/door32.sys");
  std::filesystem::create_directories("pcb");
  WriteFile("pcb/USERS.SYS", std::string(258, '\0'));
  std::filesystem::create_directories("node3");
  // Line 5, the caller's record number, beyond what the door can hold.
  WriteFile("node3/DOOR32.SYS", "0\n-1\n38400\nHost\n99999999\nJOE\nJOE\n10\n60\n0\n3\n");
  struct Case {
    const char* what;
    std::string command, config;  // config: the door configuration file's first line
    std::string errorLog;         // how the KELVANE.ERR line starts ("" for none)
    std::string named;
  } cases[] = {
      {"a missing drop file", "door.cfg", "/bbs/temp/1/door32.sys",
       "Kelvane: ERROR #  53  in Line 32 ",
       "the drop file /bbs/temp/1/door32.sys (named in door.cfg) is missing"},
      {"a directory in its place", "door.cfg", "node2/door32.sys",
       "Kelvane: ERROR #  53  in Line 32 ",
       "the drop file node2/door32.sys (named in door.cfg) cannot be read"},
      {"a field out of range", "door.cfg", "node3/door32.sys", "Kelvane: ERROR #  6  in Line 32 ",
       "the drop file node3/door32.sys (named in door.cfg) cannot be used: drop file number "
       "overflow (ERROR # 6 in Line 32)"},
      {"an unknown kind", "door.cfg", "/bbs/temp/1/chain.txt", "",
       "the drop file /bbs/temp/1/chain.txt (named in door.cfg) is of no kind the door reads"},
      {"a USERS.SYS without its PCBOARD.SYS", "door.cfg", "pcb/users.sys", "",
       "the PCBOARD.SYS beside the drop file pcb/users.sys (named in door.cfg) is missing or "
       "shorter than 128 bytes"},
      {"a missing configuration file", "node9.cfg", "", "Kelvane: ERROR #  53  in Line 10 ",
       "the door configuration file node9.cfg is missing"},
      {"a drop file on the command line that is not there", "/bbs/temp/2/DOOR32.SYS", "",
       "Kelvane: ERROR #  53  in Line 10 ",
       "the drop file /bbs/temp/2/DOOR32.SYS (named on the command line) is missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeleteFile("KELVANE.ERR");
    DeleteFile("brindlox.log");
    if (!c.config.empty()) WriteFile("door.cfg", c.config + "\r\nOwl's Nest\r\nJo\r\nSysop\r\n");
    ConnectCaller();
    port.Close();  // the start fails before the caller's channel is open
    UseNoConsole();
    Door().ProgramName = "Brindlox";
    Door().GameDirectoryFile = "sysop.cfg";
    Door().CallerOnStdio = true;
    Door().CommandLine = c.command;
    SetCallerLineForSysopLog({0, 1});
    Pty caller;
    int status = 0;
    {
      Redirect out(STDOUT_FILENO, caller.slave);
      Redirect err(STDERR_FILENO, caller.slave);
      status = ExitStatus([] { DoorReadConfig(); });
    }
    EXPECT_EQ(status, 1);
    const std::string screen = Drain(caller.master);
    EXPECT_EQ(screen.find("Sorry, the game cannot start right now. The sysop has been told."), 0u)
        << screen;
    EXPECT_EQ(screen.find(dir), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Brindlox:"), std::string::npos) << screen;
    if (c.errorLog.empty())
      EXPECT_EQ(ErrorLog(), "");
    else
      EXPECT_EQ(ErrorLog().rfind(c.errorLog, 0), 0u) << ErrorLog();
    EXPECT_NE(GameLog().find(" Brindlox: cannot start in " + dir + ": " + c.named + "\r\n"),
              std::string::npos)
        << GameLog();
  }
}

// Standard error of its own (a pipe: the host's log) gets the same lines as before, and the line
// naming the file; the system log gets nothing.
TEST_F(SysopLogTest, StandardErrorOfItsOwnGetsTheLines) {
  ConnectCaller();
  port.Close();
  UseNoConsole();
  Door().ProgramName = "Brindlox";
  Door().CallerOnStdio = true;
  SetCallerLineForSysopLog({0, 1});
  WriteFile("door.cfg", "/bbs/temp/1/door32.sys\r\nOwl's Nest\r\nJo\r\nSysop\r\n");
  Door().CommandLine = "door.cfg";
  CapturedOutput out(STDOUT_FILENO), err(STDERR_FILENO);
  EXPECT_EQ(ExitStatus([] { DoorReadConfig(); }), 1);
  out.Restore();
  err.Restore();
  EXPECT_EQ(err.Take(),
            "Brindlox: cannot start in " + dir +
                ": the drop file /bbs/temp/1/door32.sys (named in door.cfg) is missing\n"
                "Brindlox: ERROR # 53 in Line 32: File not found (logged in KELVANE.ERR)\n");
  EXPECT_EQ(out.Take(), "Sorry, the game cannot start right now. The sysop has been told.\r\n");
  EXPECT_EQ(Drain(syslog_fd), "");
}

}  // namespace

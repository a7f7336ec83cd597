// The real brindlox started as a Linux BBS starts a door: in a demo game directory, with a door
// configuration file naming a DOOR.SYS that the host wrote with LF line ends and port COM0:, and
// the caller on standard input/output (a pty). A quit, a hang-up and SIGHUP each end with the
// drop file written back and the player offline; broken drop files end the session, saying why.
// A host stopping the door (SIGTERM, SIGINT, SIGQUIT) ends it like a hang-up: at the menu, in a
// pause, after a maintenance that was running, and with the sysop's shell open. A disk that
// fills up mid-session ends it in the error trap, losing nothing; with room again play goes on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "data/player_file.h"
#include "e2e_util.h"
#include "platform/lock.h"
#include "platform/small_file_system.h"

namespace {

namespace fs = std::filesystem;
using e2e::kBuild;
using e2e::ReadFile;
using e2e::WriteFile;

std::string Joined(const std::vector<std::string>& lines, const std::string& end) {
  std::string out;
  for (const std::string& l : lines) out += l + end;
  return out;
}

size_t Count(const std::string& hay, const std::string& needle) {
  size_t n = 0;
  for (size_t p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1)) ++n;
  return n;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// What a caller on standard input/output reads when the door cannot start (its CR LF may reach
// the caller as CR CR LF: the host's pty is still cooked).
const std::string kCannotStart =
    "Sorry, the game cannot start right now. The sysop has been told.\r";

// Today's or yesterday's date as the game writes it (mm-dd-yyyy).
std::string DateText(int daysBack = 0) {
  const std::time_t t = std::time(nullptr) - daysBack * 86400;
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%m-%d-%Y", &tm);
  return buf;
}

// A process that has ended (a zombie nobody reaped counts as ended).
bool Gone(pid_t pid) {
  if (kill(pid, 0) != 0) return true;
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const size_t close = stat.rfind(')');
  return close == std::string::npos || stat.compare(close + 2, 1, "Z") == 0;
}

// A process that was sent its end may take a moment to be scheduled on a busy machine: gone
// within five seconds (a survivor is still there after that).
bool GoneSoon(pid_t pid) {
  for (int i = 0; i < 50 && !Gone(pid); ++i) usleep(100 * 1000);
  return Gone(pid);
}

int MinuteOfDayNow() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm.tm_hour * 60 + tm.tm_min;
}

// DOOR.SYS as the host writes it: 52 lines, a caller with 60 minutes left, colour, node 1.
const std::vector<std::string> kDoorSys = {
    "COM0:", "38400", "8", "1", "38400", "Y", "N", "N", "N", "Joe Caller",
    "Springfield, OR", "555-123-4567", "555-123-4567", "PASSWORD", "50", "17", "03/14/24",
    "3600", "60", "GR", "24", "Y", "", "", "12/31/99", "7", "Z", "3", "12", "0",
    "9999", "01/01/80", "/sbbs/data/", "/sbbs/data/", "Sam Sysop", "Joe", "00:00", "Y", "Y",
    "Y", "7", "0", "03/14/24", "13:05", "09:10", "0", "0", "100", "200", "a comment",
    "0", "0"};

// What the door writes back for that caller, line by line: CR LF ends, the caller's name as the
// game keys it (upper case), the last-call date in its MM-DD-YY form and the minutes left.
std::string ExpectedDoorSys(int timeLeft) {
  std::vector<std::string> lines = kDoorSys;
  lines[9] = "JOE CALLER";
  lines[16] = "03-14-24";
  lines[18] = std::to_string(timeLeft);
  return Joined(lines, "\r\n");
}

// A Unix datagram socket bound where the door is told its system log is; what arrived is read.
class SystemLogStandIn {
 public:
  explicit SystemLogStandIn(const fs::path& path) : path_(path) {
    fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    if (fd_ >= 0 && bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~SystemLogStandIn() {
    if (fd_ >= 0) close(fd_);
    std::error_code ec;
    fs::remove(path_, ec);
  }
  bool ok() const { return fd_ >= 0; }
  // Every message that has arrived, one after the other.
  std::string Take() {
    std::string all;
    char buf[2048];
    ssize_t n;
    while ((n = recv(fd_, buf, sizeof buf, MSG_DONTWAIT)) > 0)
      all.append(buf, static_cast<size_t>(n));
    return all;
  }

 private:
  fs::path path_;
  int fd_ = -1;
};

// The caller's pty: brindlox runs on its slave side as the host would start it.
class CallerPty : public e2e::PtyRun {
 public:
  CallerPty(const fs::path& dir, const std::string& config) : PtyRun(dir, {config}, "ansi") {}
};

class BbsSession : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(kBuild + "/brindlox")) << "build the brindlox target first";
    dir_ = e2e::MakeTempDir("brindlox_bbs");
    ASSERT_FALSE(dir_.empty());
    game_ = dir_ / "game";
    ASSERT_TRUE(e2e::MakeDemoGame(game_)) << "make_demo.sh failed";
    fs::create_directory(dir_ / "node1");
    drop_ = dir_ / "node1" / "DOOR.SYS";
    WriteFile(game_ / "door.cfg", drop_.string() + "\nThe Scrap Heap BBS\nSam\nSysop\n");
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // The Node field of the first player record ("" when there is none).
  std::string NodeOfFirstPlayer() {
    const std::string ply = ReadFile(game_ / "brindlox.ply");
    return ply.size() >= 1711 ? ply.substr(1536, 3) : "";
  }
  // The error log, under whatever spelling of KELVANE.ERR it was created ("" when there is none).
  fs::path ErrorLogPath() {
    for (const fs::directory_entry& e : fs::directory_iterator(game_)) {
      std::string name = e.path().filename().string();
      for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      if (name == "KELVANE.ERR") return e.path();
    }
    return {};
  }

  // A new player signs up, from the title's pause to the stats accepted: on the caller's screen
  // or on the local one, which is drawn word by word (so single words are looked for).
  void SignUp(e2e::PtyRun& run, const std::string& alias) {
    run.Send("\r");
    ASSERT_TRUE(run.WaitFor("alias")) << run.output;
    run.Send(alias + "\r");
    ASSERT_TRUE(run.WaitFor("Continue")) << run.output;
    run.Send("\r");
    ASSERT_TRUE(run.WaitFor("Happy")) << run.output;
    run.Send("Y");
  }

  // A new caller signs up and reaches the main menu.
  void PlayToTheMenu(CallerPty& caller, const std::string& alias = "Joey") {
    caller.AnswerDetection();
    ASSERT_TRUE(caller.WaitFor("Continue")) << caller.output;
    SignUp(caller, alias);
    // The menu panel ends with the version at row 20, column 55.
    ASSERT_TRUE(caller.WaitFor("\x1b[20;55f")) << caller.output;
  }

  // The drop file written back, with the minutes left that the door may have counted: 60 less
  // every minute boundary passed between `startMinute` and now.
  void ExpectWrittenBack(int startMinute) {
    const std::string written = ReadFile(drop_);
    const int passed = (MinuteOfDayNow() - startMinute + 1440) % 1440;
    for (int k = 0; k <= passed; ++k)
      if (written == ExpectedDoorSys(60 - k)) return;
    EXPECT_EQ(written, ExpectedDoorSys(60));
  }

  fs::path dir_, game_, drop_;
};

TEST_F(BbsSession, QuitWritesTheDropFileBackAndTheCallerNeverSeesTheStatusBar) {
  WriteFile(drop_, Joined(kDoorSys, "\n"));
  const int start = MinuteOfDayNow();
  CallerPty caller(game_, "door.cfg");
  PlayToTheMenu(caller);
  ASSERT_EQ(NodeOfFirstPlayer(), "1  ");
  caller.Send("Q");
  ASSERT_TRUE(caller.WaitFor("TOP TEN")) << caller.output;
  caller.Send("N");
  ASSERT_TRUE(caller.WaitFor("Thank you for using ")) << caller.output;
  ASSERT_TRUE(caller.WaitFor("Please wait while ")) << caller.output;
  EXPECT_TRUE(caller.WaitFor("The Scrap Heap BBS"));
  EXPECT_EQ(caller.Wait(), 0);

  ExpectWrittenBack(start);
  EXPECT_EQ(NodeOfFirstPlayer(), "999");
  EXPECT_TRUE(caller.LineIsCooked());
  const std::string& out = caller.output;
  // The sysop's rows 24 and 25 are never drawn on the caller's screen.
  EXPECT_EQ(out.find("HOME=Help"), std::string::npos);
  EXPECT_EQ(out.find("\x1b[24;"), std::string::npos);
  EXPECT_EQ(out.find("\x1b[25;"), std::string::npos);
  // Every clear also puts the caller's cursor at the top left, where the screens start.
  EXPECT_GT(Count(out, "\x1b[2J"), 0u);
  EXPECT_EQ(Count(out, "\x1b[2J"), Count(out, "\x1b[2J\x1b[H"));
}

// BRINDLOX_PORT=none: a drop-file session with nobody on a line, played at the terminal that
// started the door, which is then the local screen with its status bar.
TEST_F(BbsSession, NoChannelPlaysTheSessionOnTheLocalScreenAlone) {
  WriteFile(drop_, Joined(kDoorSys, "\n"));
  const int start = MinuteOfDayNow();
  e2e::PtyRun local(game_, {"BRINDLOX_PORT=none", kBuild + "/brindlox", "door.cfg"}, "ansi",
                    "/usr/bin/env");
  // No terminal detection: nothing answers for a line that is not there.
  ASSERT_TRUE(local.WaitFor("Continue")) << local.output;
  EXPECT_EQ(local.output.find("\x1b[6n"), std::string::npos);
  EXPECT_NE(local.output.find("HOME=Help"), std::string::npos);
  SignUp(local, "Joey");
  ASSERT_TRUE(local.WaitFor("\x1b[20;55H")) << local.output;
  EXPECT_EQ(NodeOfFirstPlayer(), "1  ");
  local.Send("Q");
  ASSERT_TRUE(local.WaitFor("TOP")) << local.output;
  local.Send("N");
  EXPECT_EQ(local.Wait(), 0) << local.output;
  EXPECT_EQ(NodeOfFirstPlayer(), "999");
  ExpectWrittenBack(start);
  EXPECT_TRUE(ErrorLogPath().empty());
  EXPECT_EQ(local.output.find("Device unavailable"), std::string::npos);
}

TEST_F(BbsSession, ALostCallerIsSavedOfflineAndTheDropFileWrittenBack) {
  struct Case {
    const char* name;
    bool closeLine;  // the host closes the caller's pty; otherwise it sends SIGHUP
  };
  const Case cases[] = {{"line closed", true}, {"SIGHUP", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(game_ / "brindlox.ply");
    fs::remove(game_ / "today.dat");
    WriteFile(drop_, Joined(kDoorSys, "\n"));
    const int start = MinuteOfDayNow();
    CallerPty caller(game_, "door.cfg");
    PlayToTheMenu(caller);
    ASSERT_EQ(NodeOfFirstPlayer(), "1  ");
    if (c.closeLine) {
      caller.CloseMaster();
    } else {
      EXPECT_FALSE(caller.LineIsCooked());  // raw while the door runs
      caller.Signal(SIGHUP);
    }
    EXPECT_NE(caller.Wait(), -1) << caller.output;
    EXPECT_EQ(NodeOfFirstPlayer(), "999");
    ExpectWrittenBack(start);
    if (!c.closeLine) {
      EXPECT_TRUE(caller.LineIsCooked());
      EXPECT_EQ(caller.output.find("Thank you for using"), std::string::npos);
    }
    EXPECT_TRUE(ErrorLogPath().empty());
  }
}

TEST_F(BbsSession, ABrokenDropFileEndsTheSessionAndSaysWhy) {
  struct Case {
    const char* name;
    const char* config;
    std::string drop;    // empty: no drop file
    const char* logged;  // the start of the KELVANE.ERR line; nullptr: nothing is logged
    const char* told;    // what the sysop's log gets, as the door said it on standard error
    std::string named;   // the sysop's line naming what was looked for, after the directory
  };
  const std::string garbage("\x01\x02\xff\x00\x1b\xfe binary \x07\x10", 16);
  const std::string gtuser = (dir_ / "node1" / "GTUSER.BBS").string();
  const char* kLogged = "(logged in KELVANE.ERR)";
  const std::string drop = "the drop file " + drop_.string() + " (named in door.cfg)";
  const Case cases[] = {
      {"three lines", "door.cfg", "COM1:\n38400\n8\n", "Kelvane: ERROR #  62  in Line 30  ON ",
       kLogged, drop + " names no caller"},
      {"binary garbage", "door.cfg", garbage, "Kelvane: ERROR #  57  in Line 30  ON ", kLogged,
       drop + " cannot be used: drop file holds binary data (ERROR # 57 in Line 30)"},
      {"no drop file", "door.cfg", "", "Kelvane: ERROR #  53  in Line 30  ON ", kLogged,
       drop + " is missing"},
      {"no configuration file", "nothere.cfg", "COM1:\n", "Kelvane: ERROR #  53  in Line 10  ON ",
       kLogged, "the door configuration file nothere.cfg is missing"},
      {"a drop file named on the command line that is not there", "/bbs/temp/1/door32.sys",
       "COM1:\n", "Kelvane: ERROR #  53  in Line 10  ON ", kLogged,
       "the drop file /bbs/temp/1/door32.sys (named on the command line) is missing"},
      {"a drop file of no known kind", "chain.cfg", "COM1:\n", nullptr,
       "You must specify the path to one of the following:\r\n"
       "DOOR32.SYS, USERS.SYS, PCBOARD.SYS, DOOR.SYS, CALLINFO.BBS, USERINFO.DAT,",
       "the drop file " + (dir_ / "node1" / "CHAIN.TXT").string() +
           " (named in chain.cfg) is of no kind the door reads"},
      {"no configuration name", " door.cfg", "COM1:\n", nullptr,
       "No Configuration file has been specified!",
       "no door configuration file or drop file is named on the command line"},
      {"GTUSER.BBS on the command line", gtuser.c_str(), "COM1:\n", nullptr,
       "GTUSER.BBS cannot be named on the command line",
       "GTUSER.BBS (" + gtuser +
           ") is named on the command line, where a door configuration file must be"},
  };
  WriteFile(game_ / "chain.cfg", (dir_ / "node1" / "CHAIN.TXT").string() + "\nBBS\nA\nB\n");
  WriteFile(dir_ / "node1" / "GTUSER.BBS", "A Joe Caller 1 38400 ANSI 01-01-24 60 60 10:00\n");
  const std::string logBefore = "03-01-2024 10:00:00  ANN entered the game. NODE:1\r\n";
  WriteFile(game_ / "brindlox.log", logBefore);  // a game played before
  std::string refusedKind;  // the line of the refused kind the game log always gets
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string logAtStart = ReadFile(game_ / "brindlox.log");
    if (!ErrorLogPath().empty()) fs::remove(ErrorLogPath());
    fs::remove(drop_);
    if (!c.drop.empty()) WriteFile(drop_, c.drop);
    CallerPty caller(game_, c.config);
    EXPECT_EQ(caller.Wait(), 1) << caller.output;
    if (c.logged) {
      ASSERT_FALSE(ErrorLogPath().empty());
      EXPECT_EQ(ReadFile(ErrorLogPath()).rfind(c.logged, 0), 0u) << ReadFile(ErrorLogPath());
    } else {
      EXPECT_TRUE(ErrorLogPath().empty());
    }
    // Standard error is the caller's pty: the sysop's lines go to the game log, the line naming
    // the file looked for among them, and the caller reads one plain line, nothing of the sysop's.
    const std::string log = ReadFile(game_ / "brindlox.log");
    ASSERT_EQ(log.substr(0, logAtStart.size()), logAtStart);
    std::string added = log.substr(logAtStart.size());
    const std::string told = c.told;
    EXPECT_NE(added.find(told.substr(0, told.find('\r'))), std::string::npos) << added;
    EXPECT_NE(added.find(" Brindlox: cannot start in " + game_.string() + ": " + c.named + "\r\n"),
              std::string::npos)
        << added;
    const size_t kind = added.find(" Configuration error: ");
    if (kind != std::string::npos)
      refusedKind = added.substr(kind, added.find("\r\n", kind) - kind);
    EXPECT_EQ(caller.output.find(told.substr(0, told.find('\r'))), std::string::npos)
        << caller.output;
    EXPECT_EQ(caller.output.find(dir_.string()), std::string::npos) << caller.output;
    EXPECT_EQ(caller.output.find("Brindlox:"), std::string::npos) << caller.output;
    EXPECT_EQ(Count(caller.output, kCannotStart), 1u) << caller.output;
    EXPECT_EQ(fs::exists(drop_) ? ReadFile(drop_) : "", c.drop);  // never written back
    EXPECT_FALSE(fs::exists(game_ / "brindlox.ply"));
  }
  // The game log already there gets the refused drop file in its own line too.
  EXPECT_EQ(refusedKind, " Configuration error: " + Upper((dir_ / "node1" / "CHAIN.TXT").string()) +
                             " is no drop file the door reads");
}

TEST_F(BbsSession, StartedOutsideTheGameDirectoryItWritesNothingThere) {
  // A host whose working directory for doors is its own program directory.
  const fs::path bin = dir_ / "bin";
  fs::create_directory(bin);
  WriteFile(drop_, ExpectedDoorSys(60));
  // Standard error is the caller's pty and there is no game log: the system log gets the
  // sysop's line, here a socket bound in place of /dev/log.
  const fs::path syslog = dir_ / "log";
  SystemLogStandIn log(syslog);
  ASSERT_TRUE(log.ok());
  setenv("BRINDLOX_SYSLOG", syslog.c_str(), 1);
  for (const std::string& arg : {drop_.string(), (game_ / "door.cfg").string()}) {
    SCOPED_TRACE(arg);
    CallerPty caller(bin, arg);
    EXPECT_EQ(caller.Wait(), 1) << caller.output;
    const std::string message = log.Take();
    EXPECT_EQ(message.rfind("<11>", 0), 0u) << message;
    EXPECT_NE(message.find(" brindlox["), std::string::npos) << message;
    EXPECT_NE(message.find("]: Brindlox: cannot start in " + bin.string() +
                           ": it holds no game (sysop.cfg is missing)"),
              std::string::npos)
        << message;
    EXPECT_EQ(caller.output.find("cannot start in"), std::string::npos) << caller.output;
    EXPECT_EQ(caller.output.find(dir_.string()), std::string::npos) << caller.output;
    EXPECT_EQ(Count(caller.output, kCannotStart), 1u) << caller.output;
    EXPECT_TRUE(fs::is_empty(bin));
    EXPECT_EQ(ReadFile(drop_), ExpectedDoorSys(60));
  }
  unsetenv("BRINDLOX_SYSLOG");
}

TEST_F(BbsSession, AChannelSettingTheDoorDoesNotUnderstandIsNamedToTheSysop) {
  struct Case {
    const char* setting;
    const char* told;
  };
  const Case cases[] = {
      {"BRINDLOX_PORT=com1", "BRINDLOX_PORT=com1 is not understood"},
      {"BRINDLOX_PORT=fd:x", "BRINDLOX_PORT=fd:x is not understood"},
      {"BRINDLOX_CHARSET=latin1", "BRINDLOX_CHARSET=latin1 is not understood"},
  };
  WriteFile(drop_, ExpectedDoorSys(60));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    const std::string cmd = "cd '" + game_.string() + "' && env " + c.setting + " '" + kBuild +
                            "/brindlox' door.cfg </dev/null >'" + (dir_ / "out.txt").string() +
                            "' 2>'" + (dir_ / "err.txt").string() + "'";
    const int rc = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 1) << rc;
    EXPECT_NE(ReadFile(dir_ / "err.txt").find(c.told), std::string::npos)
        << ReadFile(dir_ / "err.txt");
    EXPECT_FALSE(fs::exists(game_ / "brindlox.ply"));
  }
}

// systemd stops a BBS with SIGTERM to every door; SIGINT and SIGQUIT come the same way. Each ends
// the session like a hang-up, at the menu and in a pause, instead of killing the door.
TEST_F(BbsSession, AHostStoppingTheDoorEndsTheSessionLikeAHangUp) {
  struct Case {
    int sig;
    const char* keys;   // typed at the menu before the signal
    const char* shown;  // what the caller sees before the signal
  };
  const Case cases[] = {
      {SIGTERM, "", ""},
      {SIGINT, "", ""},
      {SIGQUIT, "", ""},
      {SIGTERM, "L", "to Exit"},  // the item list's pause
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.sig)) + " " + c.keys);
    fs::remove(game_ / "brindlox.ply");
    fs::remove(game_ / "today.dat");
    WriteFile(drop_, Joined(kDoorSys, "\n"));
    const int start = MinuteOfDayNow();
    CallerPty caller(game_, "door.cfg");
    PlayToTheMenu(caller);
    caller.Send(c.keys);
    ASSERT_TRUE(caller.WaitFor(c.shown)) << caller.output;
    ASSERT_EQ(NodeOfFirstPlayer(), "1  ");
    caller.Signal(c.sig);
    EXPECT_EQ(caller.Wait(), 0) << caller.output;  // an exit of its own, not death by the signal
    EXPECT_EQ(NodeOfFirstPlayer(), "999");
    ExpectWrittenBack(start);
    EXPECT_TRUE(caller.LineIsCooked());
    EXPECT_EQ(caller.output.find("Thank you for using"), std::string::npos);
    EXPECT_TRUE(ErrorLogPath().empty());
  }
}

// systemctl stop: every node's door gets SIGTERM at the same moment. Nobody stays online and
// every node's drop file is written back.
TEST_F(BbsSession, StoppingEveryNodeAtOnceLeavesNobodyOnline) {
  WriteFile(drop_, Joined(kDoorSys, "\n"));
  std::vector<std::string> second = kDoorSys;
  second[3] = "2";  // node
  second[9] = "Ann Other";
  fs::create_directory(dir_ / "node2");
  const fs::path drop2 = dir_ / "node2" / "DOOR.SYS";
  WriteFile(drop2, Joined(second, "\n"));
  WriteFile(game_ / "door2.cfg", drop2.string() + "\nThe Scrap Heap BBS\nSam\nSysop\n");
  const int start = MinuteOfDayNow();
  CallerPty joe(game_, "door.cfg");
  PlayToTheMenu(joe);
  CallerPty ann(game_, "door2.cfg");
  PlayToTheMenu(ann, "Annie");
  const std::string ply = ReadFile(game_ / "brindlox.ply");
  ASSERT_EQ(ply.size(), 2u * 1711);
  ASSERT_EQ(ply.substr(1536, 3) + ply.substr(1711 + 1536, 3), "1  2  ");
  joe.Signal(SIGTERM);
  ann.Signal(SIGTERM);
  EXPECT_EQ(joe.Wait(), 0);
  EXPECT_EQ(ann.Wait(), 0);
  const std::string after = ReadFile(game_ / "brindlox.ply");
  EXPECT_EQ(after.substr(1536, 3) + after.substr(1711 + 1536, 3), "999999");
  ExpectWrittenBack(start);
  EXPECT_NE(ReadFile(drop2).find("\r\nANN OTHER\r\n"), std::string::npos) << ReadFile(drop2);
}

// The maintenance of a large player file is held up (another node holds the message files'
// lock) while the host stops the door, twice: it still runs to its end, paying the interest
// once, and the session ends at the title's pause after it.
TEST_F(BbsSession, AStopSignalDuringTheMaintenanceLetsItFinishAndPayInterestOnce) {
  constexpr int kPlayers = 2000;
  std::string ply;
  for (int n = 1; n <= kPlayers; ++n) {
    PlayerRecord p = NewPlayer("PLAYER " + std::to_string(n), "P" + std::to_string(n), "999", 5);
    p.LastPlayed = DateText(1);
    SetTally(p, 5, 100);  // scrounges banked, none left over from yesterday
    p.ScroungesToday = Currency();
    ply += EncodePlayer(p);
  }
  WriteFile(game_ / "brindlox.ply", ply);
  WriteFile(drop_, Joined(kDoorSys, "\n"));
  const int lockFd = open((game_ / "brindlox.lck").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  ASSERT_GE(lockFd, 0);
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<int>(LockId::kMessages);
  fl.l_len = 1;
  ASSERT_EQ(fcntl(lockFd, F_OFD_SETLK, &fl), 0);

  const int start = MinuteOfDayNow();
  CallerPty caller(game_, "door.cfg");
  caller.AnswerDetection();
  // The maintenance has begun once its lock is taken (its banner reaches the caller when no lock
  // is held any more).
  bool begun = false;
  for (int i = 0; i < 1000 && !begun; ++i) {
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = static_cast<int>(LockId::kMaintenance);
    probe.l_len = 1;
    ASSERT_EQ(fcntl(lockFd, F_OFD_GETLK, &probe), 0);
    begun = probe.l_type != F_UNLCK;
    if (!begun) usleep(10 * 1000);
  }
  ASSERT_TRUE(begun) << caller.output;
  usleep(300 * 1000);  // into the banking pass, where the first interest note waits for the lock
  caller.Signal(SIGTERM);
  caller.Signal(SIGTERM);  // a host that insists
  usleep(300 * 1000);
  EXPECT_EQ(caller.Wait(1), -1) << "the door ended in the middle of the maintenance";
  fl.l_type = F_UNLCK;
  ASSERT_EQ(fcntl(lockFd, F_OFD_SETLK, &fl), 0);
  close(lockFd);
  EXPECT_EQ(caller.Wait(60), 0) << caller.output;
  EXPECT_NE(caller.output.find("Running Maintenance"), std::string::npos) << caller.output;

  const std::string after = ReadFile(game_ / "brindlox.ply");
  ASSERT_EQ(after.size(), ply.size());
  const double banked = TallyValue(DecodePlayer(after.substr(0, kPlayerRecordSize)), 5);
  EXPECT_GT(banked, 100);
  // Numbers in a note have the text form's blanks around them.
  const std::string note = "INTEREST EARNED:  " + std::to_string(static_cast<int>(banked) - 100) +
                           "  scrounges on " + DateText();
  for (int n = 1; n <= kPlayers; ++n) {
    SCOPED_TRACE(n);
    const PlayerRecord p = DecodePlayer(after.substr((n - 1) * kPlayerRecordSize, kPlayerRecordSize));
    ASSERT_EQ(TallyValue(p, 5), banked);
    const std::string messages = ReadFile(game_ / (std::to_string(n) + ".msg"));
    ASSERT_EQ(Count(messages, "INTEREST EARNED"), 1u) << messages;
    ASSERT_NE(messages.find(note), std::string::npos) << messages;
  }
  // The day is marked as maintained, so the next start does not pay again.
  EXPECT_NE(ReadFile(game_ / "brindlox.dat").find(DateText()), std::string::npos);
  ExpectWrittenBack(start);
  EXPECT_TRUE(caller.LineIsCooked());
  EXPECT_TRUE(ErrorLogPath().empty());
}

// Local play with the sysop's shell open (F5) and a program running in it: the host's SIGTERM
// ends the shell and its program first, then the session, with the player saved offline.
TEST_F(BbsSession, AStopSignalWithTheSysopShellOpenEndsTheShellFirst) {
  const fs::path shell = dir_ / "shell.sh";
  WriteFile(shell, "#!/bin/sh\necho $$ > " + (dir_ / "shell.pid").string() +
                       "\necho SHELL-READY\nexec /bin/sh -i\n");
  fs::permissions(shell, fs::perms::owner_all, fs::perm_options::add);
  setenv("COMSPEC", shell.c_str(), 1);
  e2e::PtyRun sysop(game_, {"LOCAL"});
  unsetenv("COMSPEC");
  ASSERT_TRUE(sysop.WaitFor("Logon Name (Real Name): ")) << sysop.output;
  sysop.Send("Pat Tester\r");
  ASSERT_TRUE(sysop.WaitFor("Node Number: "));
  sysop.Send("3\r");
  ASSERT_TRUE(sysop.WaitFor("Continue")) << sysop.output;
  SignUp(sysop, "Patty");
  // The new record is written just before the menu is drawn; F5 waits for its key read.
  for (int i = 0; i < 100 && NodeOfFirstPlayer() != "3  "; ++i) usleep(100 * 1000);
  ASSERT_EQ(NodeOfFirstPlayer(), "3  ");

  sysop.Send("\x1b[15~");  // F5
  ASSERT_TRUE(sysop.WaitFor("SHELL-READY")) << sysop.output;
  const fs::path jobPid = dir_ / "job.pid";
  sysop.Send("sh -c 'echo $$ > " + jobPid.string() + "; exec sleep 600'\r");
  for (int i = 0; i < 100 && ReadFile(jobPid).empty(); ++i) usleep(100 * 1000);
  const pid_t shellPid = std::atoi(ReadFile(dir_ / "shell.pid").c_str());
  const pid_t job = std::atoi(ReadFile(jobPid).c_str());
  ASSERT_GT(shellPid, 0);
  ASSERT_GT(job, 0);

  sysop.Signal(SIGTERM);
  EXPECT_EQ(sysop.Wait(), 0) << sysop.output;
  EXPECT_TRUE(GoneSoon(shellPid));
  EXPECT_TRUE(GoneSoon(job));
  EXPECT_EQ(NodeOfFirstPlayer(), "999");
  EXPECT_TRUE(sysop.LineIsCooked());
  EXPECT_TRUE(ErrorLogPath().empty());
}

// The disk fills up while the caller is at the menu: the quit's rewrite of the score file fails,
// the session ends in the error trap with the player offline and every file whole (the score
// file as it was, no temporary left). Once there is room again the same caller plays and quits.
TEST_F(BbsSession, AFullDiskEndsTheSessionLosingNothingAndTheGamePlaysOnceThereIsRoom) {
  const SmallFileSystemRun run = InSmallFileSystem(8 << 20, [] () -> std::string {
    const fs::path here = fs::current_path();
    const fs::path game = here / "game", drop = here / "DOOR.SYS";
    if (!e2e::MakeDemoGame(game)) return "make_demo.sh failed";
    WriteFile(game / "door.cfg", drop.string() + "\nThe Scrap Heap BBS\nSam\nSysop\n");
    const std::string dropText = Joined(kDoorSys, "\n");
    WriteFile(drop, dropText);
    const auto node = [&] { return ReadFile(game / "brindlox.ply").substr(1536, 3); };
    {
      CallerPty caller(game, "door.cfg");
      caller.AnswerDetection();
      for (const auto& [wait, keys] : std::vector<std::pair<std::string, std::string>>{
               {"Continue", "\r"}, {"alias name", "Joey\r"}, {"Continue", "\r"},
               {"Happy with your stats", "Y"}, {"\x1b[20;55f", ""}}) {
        if (!caller.WaitFor(wait)) return "first session: no \"" + wait + "\"";
        caller.Send(keys);
      }
      const std::string score = ReadFile(game / "brindlox.dat");
      const std::string log = ReadFile(game / "brindlox.log");
      FillDisk();
      caller.Send("Q");
      if (int status = caller.Wait(); status != 1) return "full disk: status " + std::to_string(status);
      if (ReadFile(game / "brindlox.ply").size() != 1711 || node() != "999")
        return "full disk: the player is not saved offline";
      if (ReadFile(game / "brindlox.dat") != score) return "full disk: the score file changed";
      // The game log as it was; the sysop's line of the error that KELVANE.ERR could not take
      // may follow it, where the log's last block had room (standard error is the caller's).
      const std::string logAfter = ReadFile(game / "brindlox.log");
      if (logAfter != log &&
          (logAfter.rfind(log, 0) != 0 ||
           logAfter.find("KELVANE.ERR could not be written", log.size()) == std::string::npos ||
           logAfter.find('\n', log.size()) != logAfter.size() - 1))
        return "full disk: the game log changed";
      if (ReadFile(drop) != dropText) return "full disk: the drop file was written back";
      const std::string errors = ReadFile(game / "KELVANE.ERR");
      if (!errors.empty() && errors.back() != '\n') return "full disk: half a line in the error log";
      for (const fs::directory_entry& e : fs::directory_iterator(game))
        if (e.path().filename().string()[0] == '.') return "a temporary was left: " + e.path().string();
    }
    MakeRoom();
    CallerPty caller(game, "door.cfg");
    caller.AnswerDetection();
    for (const auto& [wait, keys] : std::vector<std::pair<std::string, std::string>>{
             {"Continue", "\r"}, {"\x1b[20;55f", "Q"}, {"TOP TEN", "N"}}) {
      if (!caller.WaitFor(wait)) return "with room: no \"" + wait + "\"\n" + caller.output;
      caller.Send(keys);
    }
    if (int status = caller.Wait(); status != 0) return "with room: status " + std::to_string(status);
    if (ReadFile(game / "brindlox.ply").substr(50, 4) != "JOEY" || node() != "999")
      return "with room: the player's record is not the one played before";
    if (ReadFile(drop) == dropText) return "with room: the drop file was not written back";
    return "";
  });
  if (!run.refused.empty()) GTEST_SKIP() << "no small tmpfs on this machine: " << run.refused;
  EXPECT_EQ(run.failure, "");
}

}  // namespace

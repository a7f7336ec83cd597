// The sysop's log: standard error when it is not the caller's line, else the game log or the
// system log, so a caller never reads the sysop's paths and file names.
#include "door/sysop_log.h"

#include <errno.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "data/state_files.h"
#include "data/values.h"
#include "door/door_state.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace {

constexpr const char* kDefaultSystemLog = "/dev/log";
constexpr int kUserError = 1 * 8 + 3;  // facility user, severity error

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_rdev == b.st_rdev;
}

}  // namespace

// Standard error is the same terminal or socket as something that carries the caller. A pipe or
// a file that stdout shares with stderr is a host's log, never a caller's screen.
bool StderrIsCallersLine() {
  struct stat err {};
  if (fstat(STDERR_FILENO, &err) != 0) return false;
  if (!S_ISSOCK(err.st_mode) && !(S_ISCHR(err.st_mode) && isatty(STDERR_FILENO))) return false;
  const DoorState& d = Door();
  for (int fd : d.CallerLineFds) {
    struct stat other {};
    if (fd >= 0 && fstat(fd, &other) == 0 && SameFile(err, other)) return true;
  }
  struct stat device {};
  return !d.CallerLineDevice.empty() && stat(d.CallerLineDevice.c_str(), &device) == 0 &&
         SameFile(err, device);
}

namespace {

bool InGameDirectory() {
  const DoorState& d = Door();
  return FileExists(d.GameDirectoryFile.empty() ? kGameLogFileName : d.GameDirectoryFile);
}

void ToStderr(std::string_view line) {
  std::fflush(stderr);
  std::string text(line);
  text += '\n';
  ssize_t ignored = write(STDERR_FILENO, text.data(), text.size());
  (void)ignored;
}

std::string ProgramTag() {
  std::string tag = program_invocation_short_name;
  return tag.empty() ? "brindlox" : tag;
}

// One message in the system log's traditional form: "<pri>Mmm dd hh:mm:ss tag[pid]: text".
std::string SystemLogMessage(std::string_view line) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const WallTime t = GetClock().Now();
  char head[64];
  std::snprintf(head, sizeof head, "<%d>%s %2d %02d:%02d:%02d ", kUserError,
                kMonths[(t.month >= 1 && t.month <= 12 ? t.month : 1) - 1], t.day % 100,
                t.hour % 100, t.minute % 100, t.second % 100);
  return head + ProgramTag() + "[" + std::to_string(getpid()) + "]: " + std::string(line);
}

// Sends to the system log's socket: a datagram socket as systemd and most syslog daemons bind,
// or a stream socket (a NUL ends each message there).
void ToSystemLog(std::string_view line) {
  const char* env = std::getenv("BRINDLOX_SYSLOG");
  const std::string path = env && *env ? env : kDefaultSystemLog;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  std::string message = SystemLogMessage(line);
  for (int type : {SOCK_DGRAM, SOCK_STREAM}) {
    const int fd = socket(AF_UNIX, type | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) {
      if (type == SOCK_STREAM) message += '\0';
      ssize_t ignored = send(fd, message.data(), message.size(), MSG_NOSIGNAL);
      (void)ignored;
      close(fd);
      return;
    }
    const int error = errno;
    close(fd);
    if (error != EPROTOTYPE) return;
  }
}

}  // namespace

void LogForSysop(std::string_view line) {
  if (!StderrIsCallersLine()) return ToStderr(line);
  try {
    if (InGameDirectory())
      return AppendGameLog({TodayText() + " " + TimeText() + " " + std::string(line)});
  } catch (...) {
    // A game log that cannot be written: the system log still has the line.
  }
  ToSystemLog(line);
}

void LogStartRefusalForSysop(std::string_view why) {
  const DoorState& d = Door();
  std::error_code ec;
  const std::string dir = std::filesystem::current_path(ec).string();
  const std::string name = d.ProgramName.empty() ? "Brindlox" : d.ProgramName;
  LogForSysop(name + ": cannot start in " + dir + ": " + std::string(why));
}

void SetCallerLineForSysopLog(std::vector<int> fds, std::string device) {
  DoorState& d = Door();
  d.CallerLineFds = std::move(fds);
  d.CallerLineDevice = std::move(device);
}

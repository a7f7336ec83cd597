// Locks between nodes: open-file-description locks on bytes of brindlox.lck or on record ranges,
// with waits that take the hang-up and stop signals and report a holder that keeps them long.
#include "platform/lock.h"

#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/file_sync.h"
#include "platform/files.h"
#include "platform/fs_ops.h"
#include "platform/lost_directory.h"
#include "platform/port.h"
#include "platform/runtime_error.h"

namespace {

constexpr const char* kLockFileName = "brindlox.lck";
// The lock file holds nothing but, from this offset on, one note per lock of who holds it.
constexpr off_t kNoteOffset = 1024;
constexpr size_t kNoteSize = 64;
// A blocking wait is woken this often to look at the signals and its own length.
constexpr int64_t kTickNs = int64_t{250} * 1000 * 1000;
constexpr int64_t kFuseTickNs = int64_t{10} * 1000 * 1000 * 1000;  // beyond a 32-bit long

int64_t report_after_ms = 60 * 1000;
std::function<void()> wait_stop;
std::function<void(const std::string&)> wait_report;
std::string holder_name = "a node";

// How deep each lock is held in this process, and how many are held at all.
int held_depth[64];
int locks_held = 0;

const char* LockName(int id) {
  static const char* const kNames[] = {"",           "play count", "scrounge total",
                                       "today file", "game log",   "score file",
                                       "maintenance", "ranking",   "messages",
                                       "error log"};
  return id > 0 && id < static_cast<int>(sizeof kNames / sizeof kNames[0]) ? kNames[id] : "?";
}

struct flock Range(short type, int64_t offset, int64_t length) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(offset);
  fl.l_len = static_cast<off_t>(length);
  fl.l_pid = 0;  // required for OFD locks
  return fl;
}

// The tick of a blocking wait: a timer whose signal only interrupts the wait.
extern "C" void OnTick(int) {}

class WaitTicks {
 public:
  explicit WaitTicks(int64_t ns) {
    if (owner_ != getpid()) {  // a forked child makes its own timer
      owner_ = getpid();
      struct sigaction sa {};
      sa.sa_handler = OnTick;
      sigemptyset(&sa.sa_mask);
      sa.sa_flags = 0;  // no SA_RESTART: the wait returns with EINTR
      sigaction(SIGRTMIN, &sa, nullptr);
      struct sigevent ev {};
      ev.sigev_notify = SIGEV_SIGNAL;
      ev.sigev_signo = SIGRTMIN;
      made_ = timer_create(CLOCK_MONOTONIC, &ev, &timer_) == 0;
    }
    Arm(ns);
  }
  ~WaitTicks() { Arm(0); }
 private:
  static void Arm(int64_t ns) {
    if (!made_) return;
    struct itimerspec its {};
    its.it_value.tv_sec = static_cast<time_t>(ns / 1000000000);
    its.it_value.tv_nsec = static_cast<long>(ns % 1000000000);
    its.it_interval = its.it_value;
    timer_settime(timer_, 0, &its, nullptr);
  }
  static inline pid_t owner_ = 0;
  static inline bool made_ = false;
  static inline timer_t timer_{};
};

// How often a blocking wait on `fd` is woken. On FUSE a signal that interrupts a lock request
// makes the kernel ask the file system's daemon to cancel it: GlusterFS then cancels the blocked
// request on each of its servers (its client log shows each one failing with EINTR), and the
// next try starts at the back of the queue again. A tick every 250 ms does that to every waiting
// node all the time; on FUSE a wait is woken every 10 s instead. A hang-up or a stop still
// interrupts the wait itself; only one that comes between the look at the signals and the call
// waits for the next tick.
int64_t TickNsFor(int fd) { return OnFuse(fd) ? kFuseTickNs : kTickNs; }

// What F_OFD_GETLK and the holder's note tell of who holds a range.
std::string HolderOf(int fd, int64_t offset, int64_t length, bool noted) {
  struct flock fl = Range(F_WRLCK, offset, length);
  if (Fs().lock(fd, F_OFD_GETLK, &fl) != 0) return "its holder cannot be asked";
  if (fl.l_type == F_UNLCK) return "free again";
  if (fl.l_pid > 0) return "held by process " + std::to_string(fl.l_pid);
  if (noted) {
    char note[kNoteSize + 1] = {};
    const ssize_t n = Fs().read(fd, note, kNoteSize, kNoteOffset + offset * kNoteSize);
    if (n > 0) {
      std::string text(note, static_cast<size_t>(n));
      text = text.substr(0, text.find_first_of(std::string("\n\0", 2)));
      if (!text.empty()) return "held by " + text;
    }
  }
  return "held by another node";
}

void Report(int fd, int64_t offset, int64_t length, const std::string& what, bool noted) {
  static bool reporting = false;  // the report itself takes the game log's lock
  if (!wait_report || reporting) return;
  reporting = true;
  try {
    wait_report("Waited over a minute for the " + what + " lock, " +
                HolderOf(fd, offset, length, noted));
  } catch (...) {
  }
  reporting = false;
}

// Takes an OFD write lock on [offset, offset + length), waiting for another holder; false (errno
// set) when the lock cannot be had at all. `what` names the lock for the report.
bool TakeLock(int fd, int64_t offset, int64_t length, const std::string& what, bool noted) {
  struct flock fl = Range(F_WRLCK, offset, length);
  if (Fs().lock(fd, F_OFD_SETLK, &fl) == 0) return true;
  if (errno != EAGAIN && errno != EACCES) return false;
  const int64_t start = GetClock().MonotonicMs();
  bool reported = false;
  WaitTicks ticks(TickNsFor(fd));
  for (;;) {
    // A signal noted before the wait began, or during it, ends the session here, unless this
    // process holds a lock already: it is inside a change of several files, which it finishes
    // (its holder never waits for a caller), and the signal is taken at its next check.
    if (HangupSignalled() && wait_stop && locks_held == 0) wait_stop();
    fl = Range(F_WRLCK, offset, length);
    if (Fs().lock(fd, F_OFD_SETLKW, &fl) == 0) return true;
    if (errno != EINTR) return false;
    if (!reported && GetClock().MonotonicMs() - start >= report_after_ms) {
      reported = true;
      Report(fd, offset, length, what, noted);
    }
  }
}

void Unlock(int fd, int64_t offset, int64_t length) {
  struct flock fl = Range(F_UNLCK, offset, length);
  while (Fs().lock(fd, F_OFD_SETLK, &fl) != 0 && errno == EINTR) {
  }
}

// Who holds the lock, in its slot of the lock file (a note only: nothing depends on it). Only on
// a local file system: on a volume shared by several machines (GlusterFS) a write to the one
// file every node on every machine writes waits for the file's lock between the machines, up
// to a second each, and every lock of every node would pay it while holding the lock.
void NoteHolder(int fd, int id, bool local) {
  if (!local) return;
  std::string note = holder_name + " (process " + std::to_string(getpid()) + ")\n";
  note.resize(kNoteSize, '\0');
  (void)!Fs().write(kLockFileName, fd, note.data(), note.size(),
                    kNoteOffset + static_cast<off_t>(id) * kNoteSize);
}

// The lock file, open once for the process: every lock is a byte of that one open file
// description, taken and dropped by itself, so a lock costs its calls and not a look-up, an open
// and a close besides. A child after fork() (which would share the description, and so every
// lock, with its parent) or a new current directory opens its own.
struct LockFile {
  int fd = -1;
  pid_t pid = 0;
  std::string dir;
  bool local = false;  // on a local file system: the holders' notes are written
};
LockFile& TheLockFile() {
  static LockFile file;
  return file;
}

std::string CurrentDirectory() {
  char buf[4096];
  return getcwd(buf, sizeof buf) != nullptr ? std::string(buf) : std::string();
}

int LockFileFd() {
  LockFile& file = TheLockFile();
  const pid_t pid = getpid();
  std::string dir = CurrentDirectory();
  if (file.fd >= 0 && file.pid == pid && file.dir == dir) return file.fd;
  if (file.fd >= 0 && file.pid == pid) {
    // No lock can be held here: a directory is changed only between sessions.
    Fs().close(file.fd);
  }
  file.fd = -1;
  const std::string path = ResolvePath(kLockFileName);
  // The lock file holds nothing, so its creation needs no sync. A symbolic link in its place is
  // refused: the door would create or write whatever it points at.
  bool created = false;
  const int fd = OpenInGameDirectory(path, O_RDWR | O_CREAT | O_CLOEXEC, created);
  if (fd < 0) throw RuntimeError(GameDirectoryLost() ? 57 : 75, 0, "cannot open " + path);
  file = {fd, pid, std::move(dir), OnLocalFileSystem(fd)};
  return fd;
}

// The record ranges this process holds, by descriptor. A range already covered on the same
// descriptor is not locked again: an unlock of it would drop the outer lock's bytes too.
struct HeldRange {
  int fd;
  int64_t offset, length;  // length 0: to the end of all offsets
};
std::vector<HeldRange>& HeldRanges() {
  static std::vector<HeldRange> held;
  return held;
}

bool Covered(int fd, int64_t offset, int64_t length) {
  for (const HeldRange& h : HeldRanges()) {
    if (h.fd != fd || offset < h.offset) continue;
    if (h.length == 0 || (length != 0 && offset + length <= h.offset + h.length)) return true;
  }
  return false;
}

}  // namespace

GameLock::GameLock(LockId id) : id_(static_cast<int>(id)) {
  if (id_ < 0 || id_ >= 64) throw RuntimeError(5, 0, "bad lock");  // illegal function call
  if (held_depth[id_] > 0) {  // already ours: nothing to wait for
    ++held_depth[id_];
    return;
  }
  const int fd = LockFileFd();
  if (!TakeLock(fd, id_, 1, LockName(id_), TheLockFile().local)) {
    // Permission denied, or a device error when the game directory is lost.
    throw RuntimeError(GameDirectoryLost() ? 57 : 70, 0,
                       "cannot lock " + std::string(kLockFileName));
  }
  fd_ = fd;
  ++held_depth[id_];
  ++locks_held;
  NoteHolder(fd_, id_, TheLockFile().local);
}

GameLock::~GameLock() {
  --held_depth[id_];
  if (fd_ < 0) return;
  Unlock(fd_, id_, 1);
  --locks_held;
}

RecordLock::RecordLock(int fd, int64_t offset, int64_t length)
    : fd_(fd), offset_(offset), length_(length) {
  if (Covered(fd_, offset_, length_)) {
    nested_ = true;
    return;
  }
  if (!TakeLock(fd_, offset_, length_, "record", false))
    throw RuntimeError(GameDirectoryLost() ? 57 : 70, 0, "cannot lock record");
  HeldRanges().push_back({fd_, offset_, length_});
  ++locks_held;
}

RecordLock::~RecordLock() {
  if (nested_) return;
  std::vector<HeldRange>& held = HeldRanges();
  for (auto it = held.begin(); it != held.end(); ++it) {
    if (it->fd == fd_ && it->offset == offset_ && it->length == length_) {
      held.erase(it);
      break;
    }
  }
  Unlock(fd_, offset_, length_);
  --locks_held;
}

bool AnyLockHeld() { return locks_held > 0; }

void SetLockWaitStop(std::function<void()> stop) { wait_stop = std::move(stop); }
void SetLockWaitReport(std::function<void(const std::string&)> report) {
  wait_report = std::move(report);
}
void SetLockHolderName(std::string_view name) { holder_name = std::string(name); }
void SetLockReportAfterMs(int64_t ms) { report_after_ms = ms; }

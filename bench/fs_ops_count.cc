// Prints how many file-system operations the game makes on its game directory: for a start (the
// door's start-up to the title screen, on a day whose maintenance is done), per step of a played
// session (a step being what the door does between two waits for the caller) and, for the daily
// maintenance, per player and as a constant, with players that have message files and players
// that have none. Every call through the file layer's table is counted: an open, a close, a read,
// a write, a stat, a sync, a rename or unlink, a lock taken or dropped; a directory read (its
// open, its entries, its close) counts once. On a network file system with its caches off each is
// a round trip to the server. Calls on the BBS's own files (the drop file, named by a full path)
// are counted apart. Usage: fs_ops_count [--names]   (--names: the operations of the start and of
// the session by file, the second session of the day being measured); runs in a fresh directory under the current one, removed at the end.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bench_door.h"
#include "bench_game.h"
#include "door/door.h"
#include "door/door_state.h"
#include "game/brindlox_game.h"
#include "game/extra.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/fs_ops.h"
#include "platform/port.h"
#include "platform/runtime_error.h"

namespace {

enum Kind { kOpen, kClose, kRead, kWrite, kStat, kDir, kSync, kName, kLock, kOther, kKinds };
const char* const kKindNames[kKinds] = {"open", "close", "read", "write", "stat",
                                        "dir",  "sync",  "name", "lock", "other"};

struct Count {
  long n[kKinds] = {};
  long outside = 0;  // calls on files named by a full path (the BBS's)
  long Total() const {
    long t = 0;
    for (long v : n) t += v;
    return t;
  }
  Count& operator+=(const Count& o) {
    for (int k = 0; k < kKinds; ++k) n[k] += o.n[k];
    outside += o.outside;
    return *this;
  }
  Count operator-(const Count& o) const {
    Count c;
    for (int k = 0; k < kKinds; ++k) c.n[k] = n[k] - o.n[k];
    c.outside = outside - o.outside;
    return c;
  }
};

Count g_count;
bool g_names = false;
std::map<std::string, std::map<std::string, long>> g_by_name;  // phase -> "kind name" -> calls
std::string g_phase;
std::map<int, std::string> g_fd_names;
std::map<DIR*, std::string> g_dir_names;

bool Outside(const std::string& name) { return !name.empty() && name[0] == '/'; }

void Note(Kind k, const std::string& name) {
  if (Outside(name)) {
    ++g_count.outside;
    return;
  }
  ++g_count.n[k];
  if (g_names && !g_phase.empty()) ++g_by_name[g_phase][std::string(kKindNames[k]) + " " + name];
}

std::string FdName(int fd) {
  auto it = g_fd_names.find(fd);
  return it == g_fd_names.end() ? "?" : it->second;
}

// The real calls, each counted.
void CountCalls() {
  ResetFsOps();
  const FsOps sys = RealFsOps();
  FsOps& ops = Fs();
  ops.open = [sys](const char* path, int flags, mode_t mode) {
    Note(kOpen, path);
    const int fd = sys.open(path, flags, mode);
    if (fd >= 0) g_fd_names[fd] = path;
    return fd;
  };
  ops.mkostemp = [sys](char* tmpl, int flags) {
    Note(kOpen, tmpl);
    const int fd = sys.mkostemp(tmpl, flags);
    if (fd >= 0) g_fd_names[fd] = tmpl;
    return fd;
  };
  ops.write = [sys](const std::string& path, int fd, const char* data, size_t size,
                    int64_t offset) {
    Note(kWrite, FdName(fd));
    return sys.write(path, fd, data, size, offset);
  };
  ops.read = [sys](int fd, char* buf, size_t size, int64_t offset) {
    Note(kRead, FdName(fd));
    return sys.read(fd, buf, size, offset);
  };
  ops.ftruncate = [sys](int fd, off_t length) {
    Note(kOther, FdName(fd));
    return sys.ftruncate(fd, length);
  };
  ops.fchmod = [sys](int fd, mode_t mode) {
    Note(kOther, FdName(fd));
    return sys.fchmod(fd, mode);
  };
  auto sync = [](std::function<int(int)> call) {
    return [call](int fd) {
      Note(kSync, FdName(fd));
      return call(fd);
    };
  };
  ops.fsync = sync(sys.fsync);
  ops.fdatasync = sync(sys.fdatasync);
  ops.syncfs = sync(sys.syncfs);
  ops.close = [sys](int fd) {
    Note(kClose, FdName(fd));
    g_fd_names.erase(fd);
    return sys.close(fd);
  };
  ops.rename = [sys](const char* from, const char* to) {
    Note(kName, to);
    return sys.rename(from, to);
  };
  ops.unlink = [sys](const char* path) {
    Note(kName, path);
    return sys.unlink(path);
  };
  ops.stat = [sys](const char* path, struct stat* st) {
    Note(kStat, path);
    return sys.stat(path, st);
  };
  ops.lstat = [sys](const char* path, struct stat* st) {
    Note(kStat, path);
    return sys.lstat(path, st);
  };
  ops.fstat = [sys](int fd, struct stat* st) {
    Note(kStat, FdName(fd));
    return sys.fstat(fd, st);
  };
  ops.opendir = [sys](const char* path) {
    Note(kDir, path);
    DIR* d = sys.opendir(path);
    if (d != nullptr) g_dir_names[d] = path;
    return d;
  };
  ops.readdir = sys.readdir;  // the entries come with the reading counted at its open
  ops.closedir = [sys](DIR* d) {
    g_dir_names.erase(d);
    return sys.closedir(d);
  };
  ops.lock = [sys](int fd, int cmd, struct flock* fl) {
    Note(kLock, FdName(fd));
    return sys.lock(fd, cmd, fl);
  };
}

// The session's fake clock: each wait for the caller ends a step; the counts are taken there.
class StepClock : public FakeClock {
 public:
  StepClock(WallTime t, const MemoryPort& port) : FakeClock(t), port_(port) {}
  void WaitFds(const std::vector<int>& fds, int64_t deadline_ms) override {
    Step();
    FakeClock::WaitFds(fds, deadline_ms);
  }
  void SleepMs(int64_t ms) override {
    Step();
    FakeClock::SleepMs(ms);
  }
  // The start: everything until the first wait with the title on the caller's screen.
  Count start;
  bool title = false;
  std::vector<Count> steps;  // after the title, one per wait

 private:
  void Step() {
    const Count now = g_count;
    if (!title) {
      if (port_.sent.find("in the game!") == std::string::npos) return;
      title = true;
      start = now;
      g_phase = "session";
    } else {
      steps.push_back(now - last_);
    }
    last_ = now;
  }
  const MemoryPort& port_;
  Count last_;
};

// A DOOR.SYS for BOB SMITH on node 2, 120 minutes, colour, in `dir` (outside the game).
void WriteDropFile(const std::string& dir) {
  const char* lines[] = {
      "COM0:", "38400", "8", "2", "38400", "Y", "N", "N", "N", "BOB SMITH", "Springfield, OR",
      "555-123-4567", "555-123-4567", "PASSWORD", "50", "17", "03/05/24", "7200", "120", "GR",
      "24", "Y", "", "", "12/31/99", "7", "Z", "3", "12", "0", "9999", "01/01/80",
      "/sbbs/data/", "/sbbs/data/", "Sam Sysop", "Joe", "00:00", "Y", "Y", "Y", "7", "0",
      "03/05/24", "10:00", "09:10", "0", "0", "100", "200", "a comment", "0", "0"};
  std::string text;
  for (const char* l : lines) text += std::string(l) + "\r\n";
  BenchPut(dir + "/DOOR.SYS", text);
  BenchPut("bench.cfg", dir + "/DOOR.SYS\r\nThe Bench BBS\r\nSam\r\nSysop\r\n");
}

// A whole session through the program's own entry, as the BBS starts it: the start, then the
// caller's keys, one every two seconds.
void PlaySession(const std::string& node_dir, Count& start, std::vector<Count>& steps) {
  MemoryPort port;
  StepClock clock(WallTime{2024, 3, 5, 10, 0, 0}, port);
  SetClock(&clock);
  HeadlessConsole console;
  DoorResetState();
  DoorState& d = Door();
  d.port = &port;
  d.console = &console;
  const std::string keys = "\rGLLLMWD4\rW3\rQSS3\r1\rY\rMEtarget\rYhi\r\r\r\r\rNSMQYN";
  for (size_t i = 0; i < keys.size(); ++i)
    port.Type(keys.substr(i, 1), clock.MonotonicMs() + 60000 + static_cast<int64_t>(i) * 2000);
  WriteDropFile(node_dir);
  CountCalls();
  g_count = Count{};
  g_phase = "start";
  RunBrindlox("bench.cfg");
  g_phase.clear();
  start = clock.start;
  steps = clock.steps;
  DoorResetState();
  SetClock(nullptr);
  ResetFsOps();
  if (!clock.title ||
      ReadWholeFile("brindlox.log").value_or("").find("EXITS the game.") == std::string::npos) {
    std::fprintf(stderr, "the session did not reach its end\n");
    std::exit(1);
  }
}

// `work` in a child process, as each session of a door is a process of its own (nothing it keeps
// open or has read carries over); what it wrote to `out` comes back.
template <typename T>
void InChild(const std::function<void(std::vector<T>&)>& work, std::vector<T>& out) {
  int p[2];
  if (pipe(p) != 0) std::exit(1);
  const pid_t pid = fork();
  if (pid == 0) {
    close(p[0]);
    std::vector<T> v;
    try {
      work(v);
    } catch (const RuntimeError& e) {
      std::fprintf(stderr, "run-time error %d at %d: %s\n", e.number, e.location, e.what());
      _exit(1);
    }
    const size_t n = v.size();
    if (write(p[1], &n, sizeof n) != sizeof n) _exit(1);
    for (const T& t : v)
      if (write(p[1], &t, sizeof t) != sizeof t) _exit(1);
    std::fflush(stdout);
    _exit(0);
  }
  close(p[1]);
  size_t n = 0;
  if (read(p[0], &n, sizeof n) != sizeof n) std::exit(1);
  out.resize(n);
  for (T& t : out)
    if (read(p[0], &t, sizeof t) != sizeof t) std::exit(1);
  close(p[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::exit(1);
}

// One maintenance pass over `players` players; its count.
Count Maintenance(int players, int with_messages) {
  ResetFsOps();
  DoorResetState();
  MakeGame(players, with_messages, "01-01-2000");
  MemoryPort port;
  port.Open();
  Door().port = &port;
  Door().LocalOnly = 0;
  Door().SysopConsole = false;
  CountCalls();
  g_count = Count{};
  g_phase = "maintenance, " + std::to_string(players) + " players" +
            (with_messages > 0 ? ", messages" : "");
  ExtraMaint();
  g_phase.clear();
  const Count c = g_count;
  DoorResetState();
  ResetFsOps();
  return c;
}

void PrintHeader() {
  std::printf("%-44s %7s", "", "total");
  for (int k = 0; k < kKinds; ++k) std::printf(" %6s", kKindNames[k]);
  std::printf("\n");
}

void PrintRow(const char* what, const Count& c, double per = 1) {
  std::printf("%-44s %7.1f", what, c.Total() / per);
  for (int k = 0; k < kKinds; ++k) {
    const double v = c.n[k] / per;
    std::printf(" %6.1f", v > -0.05 && v < 0.05 ? 0.0 : v);  // no "-0.0"
  }
  std::printf("\n");
}

void PrintNames(const std::string& phase) {
  std::vector<std::pair<long, std::string>> rows;
  for (const auto& [name, n] : g_by_name[phase]) rows.emplace_back(n, name);
  std::sort(rows.rbegin(), rows.rend());
  std::printf("\n%s, by file:\n", phase.c_str());
  for (const auto& [n, name] : rows) std::printf("  %5ld  %s\n", n, name.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  g_names = argc > 1 && std::strcmp(argv[1], "--names") == 0;
  std::string where = (std::filesystem::current_path() / "fsopscount.XXXXXX").string();
  if (mkdtemp(where.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string game = where + "/game", node = where + "/node2";
  std::filesystem::create_directory(game);
  std::filesystem::create_directory(node);
  if (chdir(game.c_str()) != 0) return 1;
  try {
    MakeGame(2, 1, kToday);
    // The first session makes what every later start finds (the lock file, VERSION.TXT): the
    // second one is measured. Each is a process of its own.
    std::vector<Count> counts;
    auto session = [&node](std::vector<Count>& out) {
      Count start;
      std::vector<Count> steps;
      PlaySession(node, start, steps);
      out.push_back(start);
      out.insert(out.end(), steps.begin(), steps.end());
      if (g_names) PrintNames("start"), PrintNames("session");
    };
    InChild<Count>([&](std::vector<Count>& out) {
      const bool names = g_names;
      g_names = false;
      session(out);
      g_names = names;
    }, counts);
    InChild<Count>(session, counts);
    const Count start = counts.front();
    const std::vector<Count> steps(counts.begin() + 1, counts.end());
    Count all;
    long most = 0;
    int over = 0;
    for (const Count& s : steps) {
      all += s;
      most = std::max(most, s.Total());
      over += s.Total() > 5 ? 1 : 0;
    }
    std::printf("File-system operations on the game directory (a directory read counts once).\n");
    PrintHeader();
    PrintRow("start, to the title", start);
    PrintRow("session, per step", all, std::max<size_t>(1, steps.size()));
    std::printf("  (%zu steps; the most in one step %ld; steps over 5: %d; calls on the BBS's "
                "files: %ld at the start)\n",
                steps.size(), most, over, start.outside);
    const struct {
      int with_messages;
      const char* what;
    } shapes[] = {{1, "maintenance, players with messages"}, {0, "maintenance, players without"}};
    for (const auto& s : shapes) {
      const Count small = Maintenance(100, s.with_messages);
      const Count large = Maintenance(1000, s.with_messages);
      const Count per = large - small;
      PrintRow((std::string(s.what) + ", per player").c_str(), per, 900);
      Count constant = small;
      for (int k = 0; k < kKinds; ++k) constant.n[k] -= per.n[k] / 9;
      PrintRow("  and the constant", constant);
    }
    if (g_names)
      for (const auto& [phase, names] : g_by_name) PrintNames(phase);
    std::fflush(stdout);
  } catch (const RuntimeError& e) {
    std::fprintf(stderr, "run-time error %d at %d: %s\n", e.number, e.location, e.what());
    return 1;
  }
  if (chdir("/") != 0) return 1;
  std::filesystem::remove_all(where);
  return 0;
}

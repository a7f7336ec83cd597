// Prints what the syncs cost: for a played session (scrounging, the bank, a sale, a message, the
// quit) the syncs per step and the milliseconds per step, a step being what the door does between
// two waits for the caller; for the daily maintenance the syncs and milliseconds per pass, with
// players that have message files and players that have none, on the file system as it is and
// as one whose syncfs is not trusted (a FUSE or network one: every file the pass wrote synced on
// its own). Each is measured with the syncs and with the syncs left out. Usage: sync_cost [runs]   (default 5); runs in a fresh directory
// under the current one (so the figures are those of the current directory's file system),
// removed at the end.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench_door.h"
#include "bench_game.h"
#include "data/item_db.h"
#include "data/player_file.h"
#include "data/values.h"
#include "door/door.h"
#include "door/door_state.h"
#include "game/brindlox_game.h"
#include "game/extra.h"
#include "game/session_state.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/fs_ops.h"
#include "platform/port.h"
#include "platform/runtime_error.h"

namespace {

double NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// The fake clock of the session, counting the waits for the caller (the ends of steps).
class StepClock : public FakeClock {
 public:
  using FakeClock::FakeClock;
  void WaitFds(const std::vector<int>& fds, int64_t deadline_ms) override {
    ++waits;
    FakeClock::WaitFds(fds, deadline_ms);
  }
  void SleepMs(int64_t ms) override {
    ++waits;
    FakeClock::SleepMs(ms);
  }
  int waits = 0;
};

int syncs = 0;
bool perFile = false;  // the game directory taken for one whose syncfs syncs nothing (FUSE)

// The syncs counted, and done (`real`) or left out.
void CountSyncs(bool real) {
  ResetFsOps();
  const FsOps sys = RealFsOps();
  if (perFile) {
    Fs().fstatfs = [sys](int fd, struct statfs* st) {
      const int r = sys.fstatfs(fd, st);
      st->f_type = 0x65735546;  // FUSE's
      return r;
    };
  }
  auto wrap = [real](std::function<int(int)> call) {
    return [real, call](int fd) {
      ++syncs;
      return real ? call(fd) : 0;
    };
  };
  Fs().fsync = wrap(sys.fsync);
  Fs().fdatasync = wrap(sys.fdatasync);
  Fs().syncfs = wrap(sys.syncfs);
}

struct Figure {
  int syncs = 0;
  int steps = 0;
  double ms = 0;
};

// Median of `runs` of `work` (after an untimed `prepare`), with the syncs done or left out.
Figure Measure(int runs, bool real, const std::function<void()>& prepare,
               const std::function<int()>& work) {
  std::vector<Figure> all;
  for (int i = 0; i < runs; ++i) {
    ResetFsOps();
    prepare();
    sync();  // no run pays for writing back what an earlier one left dirty
    CountSyncs(real);
    syncs = 0;
    const double t0 = NowMs();
    const int steps = work();
    all.push_back({syncs, steps, NowMs() - t0});
  }
  ResetFsOps();
  std::sort(all.begin(), all.end(), [](const Figure& a, const Figure& b) { return a.ms < b.ms; });
  return all[all.size() / 2];
}

// One played session of BOB SMITH; the steps it took.
int PlaySession() {
  StepClock clock{WallTime{2024, 3, 5, 10, 0, 0}};
  SetClock(&clock);
  MemoryPort port;
  HeadlessConsole console;
  DoorResetState();
  ResetGameSession();
  port.Open();
  DoorState& d = Door();
  d.port = &port;
  d.console = &console;
  d.SysopConsole = true;
  d.LocalOnly = 0;
  d.LocalDisplay = -1;
  d.AnsiMode = d.ColourMode = -1;
  d.StatusLineOff = 1;
  d.LastActivityMs = d.DoorStartMs = clock.MonotonicMs();
  d.TimeAllowed = d.TimeLeft = 120;
  d.DoorStartMinute = d.LogonMinute = MinuteOfDay();
  d.ProgramName = "Brindlox";
  d.ProgramVersion = " v1.10";
  d.ProgramShortName = "BRINDLOX";
  d.UserName = "BOB SMITH";
  d.NodeNumber = 2;
  // One key every two seconds, so that each is a step of its own.
  const std::string keys = "\rGLLLMWD4\rW3\rQSS3\r1\rY\rMEtarget\rYhi\r\r\r\r\rNSMQYN";
  for (size_t i = 0; i < keys.size(); ++i)
    port.Type(keys.substr(i, 1), clock.MonotonicMs() + 20000 + static_cast<int64_t>(i) * 2000);
  try {
    RunGameSession(false);
  } catch (const SessionEnd&) {
  }
  DoorResetState();
  SetClock(nullptr);
  if (ReadWholeFile("brindlox.log").value_or("").find("EXITS the game.") == std::string::npos) {
    std::fprintf(stderr, "the session did not reach its end\n");
    std::exit(1);
  }
  return clock.waits;
}

// The maintenance prints one line: a caller on a memory port, no local screen.
int Maintenance() {
  MemoryPort port;
  port.Open();
  Door().port = &port;
  Door().LocalOnly = 0;
  Door().SysopConsole = false;
  ExtraMaint();
  DoorResetState();
  return 1;
}

void Row(const char* what, const Figure& with, const Figure& without, const char* per) {
  const double steps = std::max(1, with.steps);
  std::printf("%-34s %7.1f %14.2f %17.2f   (%d %s)\n", what, with.syncs / steps, with.ms / steps,
              without.ms / std::max(1, without.steps), with.steps, per);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  std::string where = (std::filesystem::current_path() / "synccost.XXXXXX").string();
  if (mkdtemp(where.data()) == nullptr || chdir(where.c_str()) != 0) {
    std::perror("mkdtemp");
    return 1;
  }
  std::printf("Syncs and milliseconds, median of %d runs (each after a sync).\n", runs);
  std::printf("%-34s %7s %14s %17s\n", "", "syncs", "ms with syncs", "ms without syncs");
  try {
    auto session = [] { MakeGame(2, 1, kToday); };
    Row("session, per step", Measure(runs, true, session, PlaySession),
        Measure(runs, false, session, PlaySession), "steps");
    const struct {
      int players, with_messages;
      const char* what;
    } passes[] = {{100, 1, "maintenance, 100 players, messages"},
                  {100, 0, "maintenance, 100 players, none"},
                  {1000, 1, "maintenance, 1000 players, messages"},
                  {1000, 0, "maintenance, 1000 players, none"}};
    for (bool each : {false, true}) {
      perFile = each;
      if (each) std::printf("The same with every file synced on its own (as on FUSE):\n");
      for (const auto& p : passes) {
        auto game = [&p] {
          DoorResetState();
          MakeGame(p.players, p.with_messages, "01-01-2000");
        };
        Row(p.what, Measure(runs, true, game, Maintenance), Measure(runs, false, game, Maintenance),
            "pass");
      }
    }
    perFile = false;
  } catch (const RuntimeError& e) {
    std::fprintf(stderr, "run-time error %d at %d: %s\n", e.number, e.location, e.what());
    return 1;
  }
  if (chdir("/") != 0) return 1;
  std::filesystem::remove_all(where);
  return 0;
}

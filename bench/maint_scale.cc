// Prints how the daily maintenance (with its bulletins) and BULLETIN alone grow with the number
// of players, each next to its I/O floor, and the cost of a name look-up in a full game directory.
// Usage: maint_scale [players ...]   (default 1000 10000 100000); runs in a fresh directory
// under $TMPDIR (or /tmp), removed at the end.
//
// Every player has banked scrounges below the cap (so each earns interest and gets an interest
// message). The maintenance is measured in three shapes of game directory, side by side: no
// message files (removed by the sysop, a backup restored without them), one per player as the
// game creates them, and every other player's missing. Most players have the $2,000 of a new
// player, so the ranking is full of ties.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench_door.h"
#include "data/item_db.h"
#include "data/player_file.h"
#include "data/state_files.h"
#include "data/values.h"
#include "door/door.h"
#include "door/door_state.h"
#include "game/extra.h"
#include "messages/bulletin.h"
#include "platform/files.h"
#include "platform/port.h"
#include "platform/runtime_error.h"

namespace {

constexpr int kRuns = 5;

double NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// Median of `runs` timings of `work` (each after an untimed `prepare`), in milliseconds.
double MedianMs(int runs, const std::function<void()>& work,
                const std::function<void()>& prepare = [] {}) {
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    prepare();
    sync();  // no run pays for writing back what an earlier one left dirty
    const double t0 = NowMs();
    work();
    ms.push_back(NowMs() - t0);
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A game directory of `players` players that is due for its maintenance.
void MakeGame(int players) {
  const std::string today = TodayText();
  BenchPut("sysop.cfg", "color.bul\r\nmono.bul\r\nN\r\n3\r\n5\r\n15\r\n5\r\n10\r\n5\r\n5000\r\n");
  BenchPut("brindlox.dat", "\"ACE\"\r\n5000\r\n\"01-02-2024\"\r\n\"NOBODY\"\r\n0\r\n\"01-01-2000\"\r\n3\r\n");
  BenchPut("makeup.dat", "1000000000\r\n");  // a cap no bank reaches: interest every run
  BenchPut("today.dat", "\"NOBODY\"\r\n");
  BenchPut("vorntot.dat", "0\r\n");
  BenchPut("vorntot.old", "21\r\n");
  BenchPut("vorntot.hst", "Stock prices on " + today + " were $21\r\n");
  BenchPut("stock.set", "\"01-01-94\"\r\n");
  std::string items;
  for (int i = 1; i <= 200; ++i)
    items += EncodeItem({"ITEM " + std::to_string(i), Currency::Whole(i * 7 % 500 + 1)});
  BenchPut(kItemFileName, items);
  std::string file;
  file.reserve(static_cast<size_t>(players) * kPlayerRecordSize);
  for (int n = 1; n <= players; ++n) {
    PlayerRecord p = NewPlayer("PLAYER " + std::to_string(n), "P" + std::to_string(n), "999", 5);
    p.LastPlayed = today;
    p.Tally[5] = " 500";
    if (n % 10 == 0) p.Cash = Currency::Whole(n % 977 * 13);  // a few richer, some tied
    if (n % 7 == 0) p.Tally[3] = " " + std::to_string(n % 50);
    file += EncodePlayer(p);
  }
  BenchPut(kPlayerFileName, file);
}

// Which players hold a message file.
enum class Shape { kNone, kEvery, kHalf };

const char* ShapeName(Shape s) {
  return s == Shape::kNone ? "none" : s == Shape::kEvery ? "one each" : "half";
}

bool Holds(Shape s, int64_t n) { return s == Shape::kEvery || (s == Shape::kHalf && n % 2 == 0); }

// Makes the message files of `players` players as `shape` has them: a file wanted is made when
// missing (as the game makes one), the others are removed.
void MakeMessageFiles(int64_t players, Shape shape) {
  const std::string killed = "Message file killed on " + TodayText() + "\r\n";
  for (int64_t n = 1; n <= players; ++n) {
    const std::string name = std::to_string(n) + ".msg";
    if (!Holds(shape, n)) {
      unlink(name.c_str());
      continue;
    }
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 && write(fd, killed.data(), killed.size()) != static_cast<ssize_t>(killed.size()))
      std::exit(1);
    if (fd >= 0) close(fd);
  }
}

// The player file read once with plain reads of a megabyte, each piece handed to `take`.
void ReadPlayerFile(const std::function<void(const char*, size_t)>& take) {
  static std::string buffer(1 << 20, '\0');
  const int fd = open(kPlayerFileName, O_RDONLY | O_CLOEXEC);
  if (fd < 0) std::exit(1);
  for (;;) {
    const ssize_t n = read(fd, buffer.data(), buffer.size());
    if (n < 0) std::exit(1);
    if (n == 0) break;
    take(buffer.data(), static_cast<size_t>(n));
  }
  close(fd);
}

// The I/O floor of the maintenance: the player file read once and written back once in place,
// one interest entry appended to every player's message file (created where missing), and one
// sync of the file system, as a pass that leaves its work durable ends with.
double syncMs = 0;  // the part of the last floor that was its sync

void FloorOfMaintenance() {
  std::string players;
  ReadPlayerFile([&](const char* data, size_t n) { players.append(data, n); });
  const int fd = open(kPlayerFileName, O_WRONLY | O_CLOEXEC);
  if (fd < 0 || pwrite(fd, players.data(), players.size(), 0) !=
                    static_cast<ssize_t>(players.size()) || close(fd) != 0)
    std::exit(1);
  const std::string entry =
      "==========\r\nINTEREST EARNED:  50  scrounges on " + TodayText() + "\r\n";
  for (int64_t r = 1, count = static_cast<int64_t>(players.size()) / kPlayerRecordSize; r <= count;
       ++r) {
    const int m = open((std::to_string(r) + ".msg").c_str(),
                       O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (m < 0 || write(m, entry.data(), entry.size()) != static_cast<ssize_t>(entry.size()) ||
        close(m) != 0)
      std::exit(1);
  }
  const double t0 = NowMs();
  const int dir = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0 || syncfs(dir) != 0 || close(dir) != 0) std::exit(1);
  syncMs = NowMs() - t0;
}

// The I/O floor of BULLETIN: the player file read once and the ranking file written.
void IoFloorOfBulletin(const std::string& ranking) {
  size_t bytes = 0;
  ReadPlayerFile([&](const char*, size_t n) { bytes += n; });
  if (bytes == 0) std::exit(1);
  WriteWholeFile("floor.bul", ranking);
}

// Median microseconds of one FileExists of `name`.
double LookupUs(const std::string& name) {
  return MedianMs(21, [&] { (void)FileExists(name); }) * 1e3;
}

constexpr Shape kShapes[] = {Shape::kNone, Shape::kEvery, Shape::kHalf};

struct Figures {
  int players;
  double maint[3], floor[3], sync[3];
  double bulletin, bulletinFloor;
  double missing, upperAsked, lowerAsked;
};

Figures Measure(int players) {
  const std::string dir = std::filesystem::current_path().string();
  const std::string game = dir + "/game" + std::to_string(players);
  std::filesystem::create_directory(game);
  if (chdir(game.c_str()) != 0) std::exit(1);
  MakeGame(players);
  Figures f{};
  f.players = players;
  for (int i = 0; i < 3; ++i) {
    const Shape shape = kShapes[i];
    // The maintenance and its floor in turns, so that both meet the same state of the machine.
    std::vector<double> maint, floor, sync;
    const auto prepare = [&] { MakeMessageFiles(players, shape); };
    for (int run = 0; run < kRuns; ++run) {
      maint.push_back(MedianMs(1, [] { ExtraMaint(); }, prepare));
      floor.push_back(MedianMs(1, FloorOfMaintenance, prepare));
      sync.push_back(syncMs);
    }
    f.maint[i] = Median(maint);
    f.floor[i] = Median(floor);
    f.sync[i] = Median(sync);
  }
  f.bulletin = MedianMs(kRuns, [] { BULLETIN(); });
  const std::string ranking = *ReadWholeFile(kRankingFileName);
  f.bulletinFloor =
      MedianMs(kRuns, [&] { IoFloorOfBulletin(ranking); }, [] { DeleteFile("floor.bul"); });
  MakeMessageFiles(players, Shape::kEvery);
  f.missing = LookupUs("NOSUCH.DAT");
  f.upperAsked = LookupUs(std::to_string(players / 2) + ".MSG");
  f.lowerAsked = LookupUs(std::to_string(players / 2) + ".msg");
  if (chdir(dir.c_str()) != 0) std::exit(1);
  std::filesystem::remove_all(game);
  return f;
}

void Report(const std::vector<Figures>& all) {
  std::printf("Milliseconds, median of %d runs (each after a sync).\n\n", kRuns);
  std::printf("Daily maintenance with its bulletins; every player earns interest.\n");
  std::printf("  Message files: none, one each, or half the players'.\n");
  std::printf("  Floor: the player file read and written once, one entry appended to every\n");
  std::printf("  message file (made where missing), one syncfs; its sync alone in brackets.\n");
  std::printf("  The maintenance, as in play: worked out in memory, its journal written and\n");
  std::printf("  synced, applied, one syncfs, the score file, the journal removed.\n");
  std::printf("%9s", "players");
  for (Shape s : kShapes) std::printf(" | %9s %18s %6s", ShapeName(s), "floor (sync)", "x");
  std::printf("\n");
  for (const Figures& f : all) {
    std::printf("%9d", f.players);
    for (int i = 0; i < 3; ++i)
      std::printf(" | %9.1f %9.1f (%6.1f) %5.2fx", f.maint[i], f.floor[i], f.sync[i],
                  f.maint[i] / f.floor[i]);
    std::printf("\n");
  }
  std::printf("\nBULLETIN (the quit's); floor: the player file read once, the ranking file written\n");
  std::printf("%9s %12s %12s %7s\n", "players", "BULLETIN", "floor", "x");
  for (const Figures& f : all)
    std::printf("%9d %12.1f %12.1f %6.2fx\n", f.players, f.bulletin, f.bulletinFloor,
                f.bulletin / f.bulletinFloor);
  std::printf("\nName look-ups (FileExists) in the game directory, microseconds, median of 21\n");
  std::printf("%9s %14s %22s %14s\n", "files", "missing name", "N.MSG (lower on disk)", "n.msg");
  for (const Figures& f : all)
    std::printf("%9d %14.1f %22.1f %14.1f\n", f.players, f.missing, f.upperAsked, f.lowerAsked);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {1000, 10000, 100000};

  const char* tmp = getenv("TMPDIR");
  std::string where = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/maintscale.XXXXXX";
  if (mkdtemp(where.data()) == nullptr || chdir(where.c_str()) != 0) {
    std::perror("mkdtemp");
    return 1;
  }
  // The maintenance prints one line: a caller on a memory port, no local screen.
  DoorResetState();
  MemoryPort port;
  port.Open();
  Door().port = &port;
  Door().LocalOnly = 0;
  Door().SysopConsole = false;

  std::vector<Figures> all;
  try {
    for (int n : sizes) {
      all.push_back(Measure(n));
      port.ClearSent();
    }
  } catch (const RuntimeError& e) {
    std::fprintf(stderr, "run-time error %d at %d: %s\n", e.number, e.location, e.what());
    return 1;
  }
  Report(all);
  if (chdir("/") != 0) return 1;
  std::filesystem::remove_all(where);
  return 0;
}

// Power cuts during recorded sessions, on a local disk and on FUSE (whose syncfs syncs nothing):
// at every point of each session, the states a power cut may
// leave (nothing unsynced, everything, names without their unsynced data, lengths without their
// bytes, each unsynced write torn in its middle, and random mixes) hold only whole rewrites, synced
// appends followed by part of the later ones, and records mixed sector by sector; everything is on
// disk whenever the door waits for the caller; and a new session on each distinct state reaches
// the main menu (or the creation of a lost new player) with no run-time error.
//
// BRINDLOX_CRASH_MIXES sets the random mixes per point (default 2); BRINDLOX_CRASH_SEED replays a
// printed seed.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <string>

#include "data/item_db.h"
#include "data/player_file.h"
#include "game/game_fixture.h"
#include "platform/crash_model.h"
#include "platform/fs_recorder.h"
#include "platform/lost_directory.h"

namespace {

int EnvNumber(const char* name, int fallback) {
  const char* v = getenv(name);
  return v != nullptr && *v != '\0' ? std::atoi(v) : fallback;
}

// The fixture's clock as the session sees it, telling the model where the door waits.
class WaitMarkingClock : public Clock {
 public:
  WaitMarkingClock(Clock& inner, std::function<void()> at_wait)
      : inner_(inner), at_wait_(std::move(at_wait)) {}
  WallTime Now() override { return inner_.Now(); }
  int64_t MonotonicMs() override { return inner_.MonotonicMs(); }
  void SleepMs(int64_t ms) override {
    at_wait_();
    inner_.SleepMs(ms);
  }
  void WaitFds(const std::vector<int>& fds, int64_t deadline_ms) override {
    at_wait_();
    inner_.WaitFds(fds, deadline_ms);
  }

 private:
  Clock& inner_;
  std::function<void()> at_wait_;
};

struct Recorded {
  const char* name;
  std::function<void(class CrashModelTest&)> prepare;
  const char* keys;
};

class CrashModelTest : public GameFixture {
 public:
  using GameFixture::Player;
  using GameFixture::PutPlayer;
  using GameFixture::kToday;
  using GameFixture::kYesterday;
  void SetUp() override {
    GameFixture::SetUp();
    WriteScreens({"vorn.004", "vorn.007", "vorn.008", "vorn.009", "vorna.009", "vorn.016",
                  "vorna.016", "vorn.017", "vorn.019", "vorna.019"});
    AppendItem({"RUSTY BICYCLE", Currency::Whole(40)});
    AppendItem({"BRASS BED", Currency::Whole(300)});
  }

  PlayerRecord Bob(std::string_view lastPlayed) {
    PlayerRecord bob = Player("BOB SMITH", "BOBBY", lastPlayed);
    bob.ItemName[1] = "PIANO";
    bob.ItemValue[1] = Currency::Whole(600);
    bob.ItemCondition[1] = 80;
    bob.ScroungesToday = Currency::Whole(10);
    return bob;
  }
  void TwoPlayers(std::string_view bobLastPlayed) {
    PutPlayer(1, Bob(bobLastPlayed));
    PutPlayer(2, Player("ANN TARGET", "TARGET", kYesterday));
  }
  void YesterdaysScoreFile() {
    WriteFile("brindlox.dat", std::string("\"ACE\"\r\n5000\r\n\"01-02-2024\"\r\n\"NOBODY\"\r\n0\r\n\"") +
                                  kYesterday + "\"\r\n3\r\n");
  }

  // Records `session`, then checks every crash state of it; returns the distinct states.
  void RecordAndCheck(const Recorded& session, ModelFs fs, int mixes, uint32_t seed) {
    SCOPED_TRACE(session.name);
    SCOPED_TRACE(FsName(fs));
    NewCall();
    WriteFile("today.dat", "\"NOBODY\"\r\n");  // the day's entries not used up
    session.prepare(*this);
    SyncWrittenFiles();  // the starting files are on disk
    const std::string home = std::filesystem::current_path();
    auto model = std::make_unique<CrashModel>(fs);
    WaitMarkingClock marking(clock, [&] { model->MarkDurablePoint(); });
    SetClock(&marking);
    Caller(session.keys);
    RunSession();
    SetClock(&clock);
    ResetFsOps();
    ASSERT_FALSE(FileExists("KELVANE.ERR")) << ReadWholeFile("KELVANE.ERR").value_or("");
    ASSERT_GT(model->Changes(), 0u);

    // Everything is on disk whenever the door waits for the caller.
    const CrashChoice nothing{"nothing unsynced", [](const std::string&, size_t) -> size_t { return 0; },
                              [](size_t) { return WriteFate::kAbsent; }};
    for (size_t w : model->DurablePoints()) {
      DirState durable = model->StateAt(w, nothing), live = model->LiveAt(w);
      std::erase_if(durable, [](const auto& f) { return CrashModel::Ignored(f.first); });
      std::erase_if(live, [](const auto& f) { return CrashModel::Ignored(f.first); });
      EXPECT_EQ(durable, live) << "unsynced at the wait after change " << w;
    }

    std::mt19937 rng(seed);
    std::set<DirState> distinct;
    for (size_t p = 0; p <= model->Changes(); ++p) {
      for (const CrashChoice& choice : model->ChoicesAt(p, mixes, rng)) {
        DirState state = model->StateAt(p, choice);
        const std::string wrong = model->Check(p, state);
        EXPECT_EQ(wrong, "") << "power cut after change " << p << ", " << choice.what;
        std::erase_if(state, [](const auto& f) { return CrashModel::Ignored(f.first); });
        distinct.insert(std::move(state));
      }
    }
    int n = 0;
    for (const DirState& state : distinct) NewSessionOn(state, home + "/after" + std::to_string(n++));
    std::printf("[ crash    ] %s on %s: %zu changes, %zu distinct states\n", session.name,
                FsName(fs), model->Changes(), distinct.size());
  }

  // A new session of the same caller on a crash state: no run-time error, and the main menu
  // reached (the creation when the new player's record was lost).
  void NewSessionOn(const DirState& state, const std::string& dir) {
    CrashModel::Materialize(state, dir);
    const std::string home = std::filesystem::current_path();
    ASSERT_EQ(chdir(dir.c_str()), 0);
    clock.SetWall(WallTime{2024, 3, 5, 10, 0, 0});
    NewCall();
    Caller("\r\r\r\r");
    {
      FsRecorder no_disk_flushes;  // the syncs only logged: this run checks the game, not the disk
      RunSession();
    }
    const std::optional<std::string> errors = ReadWholeFile("KELVANE.ERR");
    const bool menu = SawText("SCREEN vorn.001"), creation = SawText("Please enter your alias");
    ASSERT_EQ(chdir(home.c_str()), 0);
    std::filesystem::remove_all(dir);
    EXPECT_FALSE(errors) << *errors;
    EXPECT_TRUE(menu || creation) << Plain(port.sent).substr(0, 400);
  }
};

TEST_F(CrashModelTest, PowerCutsDuringRecordedSessions) {
  const int mixes = EnvNumber("BRINDLOX_CRASH_MIXES", 2);
  const uint32_t seed = static_cast<uint32_t>(
      EnvNumber("BRINDLOX_CRASH_SEED", static_cast<int>(std::random_device()() & 0x7fffffff)));
  std::printf("[ crash    ] BRINDLOX_CRASH_SEED=%u BRINDLOX_CRASH_MIXES=%d\n", seed, mixes);
  const Recorded sessions[] = {
      {"the day's maintenance", [](CrashModelTest& t) {
         t.YesterdaysScoreFile();
         t.TwoPlayers(kYesterday);
       }, "\r\r\r\r"},
      {"player creation", [](CrashModelTest& t) { t.PutPlayer(1, t.Player("ANN", "ANNIE", kToday)); },
       "\r  Bob the Great \r\rNNY\r\r"},
      {"scrounging", [](CrashModelTest& t) { t.TwoPlayers(kToday); }, "\rGLLLM"},
      {"a sale", [](CrashModelTest& t) { t.TwoPlayers(kToday); }, "\rSS3\r1\rY\r"},
      {"the bank", [](CrashModelTest& t) { t.TwoPlayers(kToday); }, "\rWD4\rW3\r"},
      {"messages and the wall", [](CrashModelTest& t) { t.TwoPlayers(kToday); },
       "\rMEtarget\rYhi\r\r\r\r\rNSWnew\r\r\r\r\r\r\r\r\r\rNSM"},
      {"the quit", [](CrashModelTest& t) { t.TwoPlayers(kToday); }, "\rQYN"},
  };
  for (ModelFs fs : {ModelFs::kLocal, ModelFs::kFuse}) {
    for (const Recorded& s : sessions) {
      RecordAndCheck(s, fs, mixes, seed);
      if (HasFatalFailure()) return;
    }
  }
}

// A sync that fails at a wait for the caller is a run-time error: logged, the player saved
// offline, the session ended.
TEST_F(CrashModelTest, FailedSyncAtAWaitEndsInTheErrorTrap) {
  const struct {
    int err, number;
  } cases[] = {{EIO, 57}, {ENOSPC, 61}};
  for (const auto& c : cases) {
    PutPlayer(1, Bob(kToday));
    SyncWrittenFiles();
    NewCall();
    WriteFile("today.dat", "\"NOBODY\"\r\n");
    DeleteFile("KELVANE.ERR");
    FsRecorder fs;
    fs.FailNext("fdatasync", "today.dat", c.err);
    Caller("\r");
    EXPECT_EQ(RunSession(), 1);
    ResetLostDirectory();  // the disk found again, as by the next run, to read what was left
    const std::string log = ReadWholeFile("KELVANE.ERR").value_or("");
    EXPECT_EQ(log.rfind("Kelvane: ERROR #  " + std::to_string(c.number) + "  in Line", 0), 0u) << log;
  }
}

// A step that writes nothing syncs nothing: the menu and the help screen's pause, twice, with
// the player's record written back unchanged before each screen.
TEST_F(CrashModelTest, StepsThatWriteNothingSyncNothing) {
  PutPlayer(1, Bob(kToday));
  FsRecorder fs;
  std::vector<size_t> at_waits;  // the log's length at each wait
  WaitMarkingClock marking(clock, [&] { at_waits.push_back(fs.log.size()); });
  SetClock(&marking);
  Caller("\rH\rH\r");
  RunSession();
  SetClock(&clock);
  size_t run = 1, longest = 0;
  for (size_t i = 1; i < at_waits.size(); ++i) {
    run = at_waits[i] == at_waits[i - 1] ? run + 1 : 1;
    longest = std::max(longest, run);
  }
  // Menu, help pause, menu, help pause, menu: five waits with no call in between.
  EXPECT_GE(longest, 5u) << ::testing::PrintToString(fs.log) << ::testing::PrintToString(at_waits);
}

}  // namespace

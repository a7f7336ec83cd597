// Power cuts during the daily maintenance and the monthly reset, on a local disk and on a file
// system whose syncfs does nothing (FUSE): at every point of the recorded step, each state a cut
// may leave is recovered by a new start into the game before the step or after it, file by file
// and record by record; a second start changes nothing; the maintenance that start then runs
// gives the same game as the first run did, once (no double interest). Also: the step is on disk
// when it returns; another node's write of its own record waits for the step and survives a cut
// and the recovery; a kill during the step is undone without losing that node's write.
//
// BRINDLOX_CRASH_MIXES sets the random mixes per point (default 2); BRINDLOX_CRASH_SEED replays a
// printed seed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>

#include "data/item_db.h"
#include "data/player_file.h"
#include "data/state_files.h"
#include "game/extra.h"
#include "game/game_fixture.h"
#include "platform/crash_model.h"
#include "platform/file_step.h"
#include "platform/file_sync.h"
#include "platform/file_write.h"
#include "platform/fs_recorder.h"
#include "platform/runtime_error.h"

namespace {

int EnvNumber(const char* name, int fallback) {
  const char* v = getenv(name);
  return v != nullptr && *v != '\0' ? std::atoi(v) : fallback;
}

// The regular files of the current directory, the lock file and temporaries aside; the game
// log without the recovery's own line, which the states before and after the step lack.
DirState Snapshot() {
  DirState out;
  for (const auto& e : std::filesystem::directory_iterator(".")) {
    const std::string name = e.path().filename();
    if (!e.is_regular_file() || CrashModel::Ignored(name)) continue;
    out[name] = ReadWholeFile(name).value_or("");
  }
  return out;
}

DirState WithoutRecoveryLine(DirState s) {
  auto log = s.find("brindlox.log");
  if (log == s.end()) return s;
  std::string kept;
  for (const std::string& line : SplitLines(log->second))
    if (line.find("a crash") == std::string::npos && line.find("journal was found") == std::string::npos)
      kept += line + "\r\n";
  log->second = kept;
  return s;
}

DirState Clean(DirState s) {
  std::erase_if(s, [](const auto& f) { return CrashModel::Ignored(f.first); });
  return s;
}

// What differs between two states, by file name (for a failure's message).
std::string Diff(const DirState& a, const DirState& b) {
  std::string out;
  std::set<std::string> names;
  for (const auto& [n, _] : a) names.insert(n);
  for (const auto& [n, _] : b) names.insert(n);
  for (const std::string& n : names) {
    const auto x = a.find(n), y = b.find(n);
    if (x == a.end() || y == b.end() || x->second != y->second) out += n + " ";
  }
  return out;
}

class MaintStepTest : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    // Interest 10 a day; the bulletins in the game directory.
    WriteFile("sysop.cfg", "color.bul\r\nmono.bul\r\nN\r\n3\r\n5\r\n15\r\n5\r\n10\r\n5\r\n5000\r\n");
    AppendItem({"RUSTY BICYCLE", Currency::Whole(40)});
    AppendItem({"BRASS BED", Currency::Whole(300)});
  }

  // The last maintenance yesterday, in month `lastMonth`.
  void ScoreFile(const char* lastMaint, int lastMonth) {
    WriteFile("brindlox.dat", std::string("\"ACE\"\r\n5000\r\n\"01-02-2024\"\r\n\"NOBODY\"\r\n0\r\n\"") +
                                  lastMaint + "\"\r\n" + std::to_string(lastMonth) + "\r\n");
  }

  // Three players: one away three days with leftovers (make-up, interest, an existing message
  // file), one seen yesterday (interest, a message file made), one at the cap (nothing).
  void Players() {
    PlayerRecord bob = Player("BOB SMITH", "BOBBY", "03-02-2024");
    bob.ScroungesToday = Currency::Whole(10);
    bob.Tally[5] = " 100";
    bob.Helpers = 2;
    PutPlayer(1, bob);
    PlayerRecord ann = Player("ANN TARGET", "TARGET", kYesterday);
    ann.Tally[5] = " 50";  // and the 10 scrounges a new player has left
    ann.Cash = Currency::Whole(9000);
    PutPlayer(2, ann);
    PlayerRecord cy = Player("CY CAPPED", "CAPPED", kYesterday);
    cy.Tally[5] = " 999";
    PutPlayer(3, cy);
    WriteFile("1.msg", "Message file killed on 03-01-2024\r\n");
    WriteFile("brindlox.log", "03-04-2024 09:00:00 BOB SMITH entered the game. NODE:2\r\n");
    WriteFile("gwall.dat", std::string(750, ' '));
  }

  // Runs `step` with the model of `fs` installed; before and after as the directory held them.
  std::unique_ptr<CrashModel> Record(ModelFs fs, const std::function<void()>& step) {
    SyncWrittenFiles();
    auto model = std::make_unique<CrashModel>(fs);
    step();
    ResetFsOps();
    return model;
  }

  // A new start on `state` in `dir`: the recovery gives `before` or `after` (or one of
  // `between`); a second one changes nothing; `rerun` then gives `after`, and a second run of it
  // changes nothing.
  void RecoverOn(const DirState& state, const std::string& dir, const DirState& before,
                 const DirState& after, const std::function<void()>& rerun, const std::string& what) {
    SCOPED_TRACE(what);
    CrashModel::Materialize(state, dir);
    const std::string home = std::filesystem::current_path();
    ASSERT_EQ(chdir(dir.c_str()), 0);
    {
      FsRecorder no_disk_flushes;
      RecoverGameDirectory();
      const DirState recovered = WithoutRecoveryLine(Snapshot());
      EXPECT_FALSE(recovered.contains(kJournalFileName));
      EXPECT_TRUE(recovered == before || recovered == after)
          << "differs from before in: " << Diff(recovered, before)
          << "; from after in: " << Diff(recovered, after);
      const DirState once = Snapshot();
      RecoverGameDirectory();
      EXPECT_EQ(Snapshot(), once) << "a second start changed " << Diff(Snapshot(), once);
      NewCall();
      rerun();
      const DirState ran = WithoutRecoveryLine(Snapshot());
      EXPECT_EQ(ran, after) << "the step run after the recovery differs in " << Diff(ran, after);
      const DirState twice = Snapshot();
      rerun();
      EXPECT_EQ(Snapshot(), twice) << "a second run changed " << Diff(Snapshot(), twice);
    }
    ASSERT_EQ(chdir(home.c_str()), 0);
    std::filesystem::remove_all(dir);
  }

  struct Seen {
    size_t states = 0, records_without_commit = 0, torn_journals = 0;
  };

  // Every crash state of the recorded step, recovered and run again.
  Seen EveryCut(const CrashModel& model, const std::function<void()>& rerun, const std::string& what) {
    const int mixes = EnvNumber("BRINDLOX_CRASH_MIXES", 2);
    const uint32_t seed = static_cast<uint32_t>(
        EnvNumber("BRINDLOX_CRASH_SEED", static_cast<int>(std::random_device()() & 0x7fffffff)));
    std::printf("[ crash    ] %s: BRINDLOX_CRASH_SEED=%u, %zu changes\n", what.c_str(), seed,
                model.Changes());
    const DirState before = Clean(model.LiveAt(0)), after = WithoutRecoveryLine(Clean(model.LiveAt(model.Changes())));
    // Everything is on disk when the step returns.
    const CrashChoice nothing{"nothing unsynced", [](const std::string&, size_t) -> size_t { return 0; },
                              [](size_t) { return WriteFate::kAbsent; }};
    EXPECT_EQ(Clean(model.StateAt(model.Changes(), nothing)), Clean(model.LiveAt(model.Changes())))
        << what << ": not on disk when the step returned";
    std::string journal;  // the journal as written whole
    for (size_t p = 0; p <= model.Changes(); ++p) {
      const DirState live = model.LiveAt(p);
      if (auto j = live.find(kJournalFileName); j != live.end() && j->second.size() > journal.size())
        journal = j->second;
    }
    const std::string home = std::filesystem::current_path();
    std::mt19937 rng(seed);
    std::set<DirState> distinct;
    Seen seen;
    for (size_t p = 0; p <= model.Changes(); ++p) {
      for (const CrashChoice& choice : model.ChoicesAt(p, mixes, rng)) {
        DirState state = model.StateAt(p, choice);
        EXPECT_EQ(model.Check(p, state), "") << what << ": cut after change " << p << ", " << choice.what;
        state = Clean(std::move(state));
        if (!distinct.insert(state).second) continue;
        const auto score = state.find("brindlox.dat"), players = state.find("brindlox.ply");
        if (players != state.end() && players->second != before.at("brindlox.ply") &&
            score != state.end() && score->second == before.at("brindlox.dat"))
          ++seen.records_without_commit;
        if (auto j = state.find(kJournalFileName); j != state.end() && j->second != journal)
          ++seen.torn_journals;
        RecoverOn(state, home + "/cut" + std::to_string(seen.states++), before, after, rerun,
                  what + ", cut after change " + std::to_string(p) + ", " + choice.what);
        if (HasFatalFailure()) return seen;
      }
    }
    std::printf("[ crash    ] %s: %zu distinct states, %zu with records and no commit, %zu torn journals\n",
                what.c_str(), seen.states, seen.records_without_commit, seen.torn_journals);
    return seen;
  }
};

const ModelFs kBoth[] = {ModelFs::kLocal, ModelFs::kFuse};

TEST_F(MaintStepTest, DailyMaintenanceIsUndoneOrDoneAtEveryCut) {
  for (ModelFs fs : kBoth) {
    SCOPED_TRACE(FsName(fs));
    ScoreFile(kYesterday, 3);
    Players();
    auto model = Record(fs, [] { EXPECT_TRUE(MaintenanceIfDue("N")); });
    // The step did all its work: interest entries, make-up, the share move, the bulletins.
    EXPECT_NE(ReadWholeFile("1.msg").value_or("").find("INTEREST EARNED: "), std::string::npos);
    EXPECT_NE(ReadWholeFile("2.msg").value_or("").find("INTEREST EARNED:  6  scrounges"), std::string::npos)
        << ReadWholeFile("2.msg").value_or("<none>");
    EXPECT_FALSE(FileExists("3.msg"));
    EXPECT_EQ(ReadBack(1).Tally[5].substr(0, 4), " 138");  // 100 + 10 left + 16 make-up, + 12 interest
    EXPECT_NE(ReadWholeFile("brindlox.log").value_or("").find("Final Stock Price"), std::string::npos);
    EXPECT_NE(ReadWholeFile("local.bul").value_or("").find("TARGET"), std::string::npos);
    EXPECT_FALSE(FileExists(kJournalFileName));
    const Seen seen = EveryCut(*model, [] { MaintenanceIfDue("N"); },
                               std::string("the daily maintenance on ") + FsName(fs));
    if (HasFatalFailure()) return;
    EXPECT_GT(seen.records_without_commit, 0u);
    EXPECT_GT(seen.torn_journals, 0u);
    // A fresh game for the other file system.
    for (const char* f : {"1.msg", "2.msg", "local.bul", "color.bul", "mono.bul"}) DeleteFile(f);
    WriteFile("brindlox.bul", "\"NOBODY\",0\r\n");
    WriteFile("today.dat", "\"NOBODY\"\r\n");
    WriteFile("vorntot.hst", std::string("Stock prices on ") + kToday + " were $21\r\n");
    WriteFile("stock.set", "\"01-01-94\"\r\n");
  }
}

TEST_F(MaintStepTest, MonthlyResetIsNotBegunOrFinishedAtEveryCut) {
  for (ModelFs fs : kBoth) {
    SCOPED_TRACE(FsName(fs));
    ScoreFile(kToday, 2);  // the day done, the month due
    Players();
    WriteFile("2.MSG", "Message file killed on 03-01-2024\r\n");
    WriteFile("brindlox.bul", "\"TARGET              \",9000\r\n\"NOBODY\",0\r\n");
    auto model = Record(fs, [] { EXPECT_TRUE(MaintenanceIfDue("Y")); });
    EXPECT_FALSE(FileExists("brindlox.ply"));
    EXPECT_FALSE(FileExists("1.msg"));
    EXPECT_FALSE(FileExists("gwall.dat"));
    EXPECT_EQ(ReadScoreFile().LastMonthName.substr(0, 6), "TARGET");
    EveryCut(*model, [] { MaintenanceIfDue("Y"); }, std::string("the monthly reset on ") + FsName(fs));
    if (HasFatalFailure()) return;
  }
}

// Another node in session (its own descriptor of the player file) cannot write its record while
// the maintenance holds it; its write and sync after the step's end survive every cut and the
// recovery. A maintenance killed in the middle of its apply is undone at the next start, and
// a write the node made after the kill is kept.
TEST_F(MaintStepTest, AnotherNodesWriteOfItsRecordSurvives) {
  const auto otherNode = [](bool must_wait) {
    const int fd = Fs().open("brindlox.ply", O_RDWR | O_CLOEXEC, 0);
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kPlayerRecordSize;  // record 2
    fl.l_len = kPlayerRecordSize;
    const int got = fcntl(fd, F_OFD_SETLK, &fl);
    EXPECT_EQ(got != 0, must_wait) << "the node's lock on its record";
    return fd;
  };
  const auto writeRecord2 = [](int fd, const std::string& bytes) {
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kPlayerRecordSize;
    fl.l_len = kPlayerRecordSize;
    ASSERT_EQ(fcntl(fd, F_OFD_SETLK, &fl), 0);
    ASSERT_EQ(Fs().write("brindlox.ply", fd, bytes.data(), bytes.size(), kPlayerRecordSize),
              static_cast<ssize_t>(bytes.size()));
    ASSERT_EQ(Fs().fdatasync(fd), 0);
    Fs().close(fd);
  };
  PlayerRecord played = Player("ANN TARGET", "TARGET", kToday);
  played.Cash = Currency::Whole(12345);
  const std::string mine = EncodePlayer(played);

  for (ModelFs fs : kBoth) {
    SCOPED_TRACE(FsName(fs));
    ScoreFile(kYesterday, 3);
    Players();
    SyncWrittenFiles();
    auto model = std::make_unique<CrashModel>(fs);
    // At the step's first record write the node tries its own record: it has to wait.
    const FsOps withModel = Fs();
    bool tried = false;
    Fs().write = [&](const std::string& path, int fd, const char* data, size_t size, int64_t offset) {
      if (!tried && offset >= 0 && path.ends_with("brindlox.ply")) {
        tried = true;
        Fs().close(otherNode(true));
      }
      return withModel.write(path, fd, data, size, offset);
    };
    EXPECT_TRUE(MaintenanceIfDue("N"));
    EXPECT_TRUE(tried);
    Fs() = withModel;
    const size_t before_write = model->Changes();
    writeRecord2(otherNode(false), mine);
    const size_t synced = model->Changes();
    ResetFsOps();
    const std::string home = std::filesystem::current_path();
    std::mt19937 rng(7);
    for (size_t p = synced; p <= model->Changes(); ++p) {
      for (const CrashChoice& choice : model->ChoicesAt(p, 1, rng)) {
        const std::string dir = home + "/cut" + std::to_string(p);
        CrashModel::Materialize(Clean(model->StateAt(p, choice)), dir);
        ASSERT_EQ(chdir(dir.c_str()), 0);
        {
          FsRecorder no_disk_flushes;
          RecoverGameDirectory();
        }
        const std::string players = ReadWholeFile("brindlox.ply").value_or("");
        ASSERT_EQ(chdir(home.c_str()), 0);
        std::filesystem::remove_all(dir);
        EXPECT_EQ(players.substr(kPlayerRecordSize, kPlayerRecordSize), mine) << choice.what;
      }
    }
    EXPECT_GT(synced, before_write);
  }

  // Killed while applying: the journal stays, the locks go with the process.
  struct Killed {};
  ScoreFile(kYesterday, 3);
  Players();
  const std::string before = PlayerBytes();
  int records = 0;
  Fs().write = [&](const std::string& path, int fd, const char* data, size_t size,
                   int64_t offset) -> ssize_t {
    if (offset >= 0 && path.ends_with("brindlox.ply") && ++records == 1) {
      RealFileWrite(fd, data, size, offset);  // the records written, then the kill
      throw Killed{};
    }
    return RealFileWrite(fd, data, size, offset);
  };
  EXPECT_THROW(MaintenanceIfDue("N"), Killed);
  ResetFsOps();
  ASSERT_TRUE(FileExists(kJournalFileName));
  EXPECT_NE(PlayerBytes(), before);
  writeRecord2(otherNode(false), mine);
  RecoverGameDirectory();
  EXPECT_FALSE(FileExists(kJournalFileName));
  const std::string after = PlayerBytes();
  EXPECT_EQ(after.substr(0, kPlayerRecordSize), before.substr(0, kPlayerRecordSize));
  EXPECT_EQ(after.substr(kPlayerRecordSize, kPlayerRecordSize), mine);
  EXPECT_EQ(after.substr(2 * kPlayerRecordSize), before.substr(2 * kPlayerRecordSize));
  EXPECT_NE(ReadWholeFile("brindlox.log").value_or("").find("has been undone"), std::string::npos);
}

// A maintenance whose apply fails (a full disk at an interest entry, a failed sync) is undone at
// once: the game is as before it, with no journal, and the next start runs it in full. Where the
// undo cannot be synced either, the journal stays and the next start undoes it.
// A symbolic link in the game directory in place of the journal or of a message file the
// maintenance appends to is never written through: the step fails before it changes anything
// (no journal through the link) or is undone, and the file the link names is as it was.
TEST_F(MaintStepTest, LinksInTheGameDirectoryAreNotWrittenThrough) {
  for (const char* name : {kJournalFileName, "2.msg"}) {
    SCOPED_TRACE(name);
    ScoreFile(kYesterday, 3);
    Players();
    DeleteFile("2.msg");
    ASSERT_EQ(std::filesystem::create_directory("outside"), true);
    WriteFile("outside/victim", "keep me\n");
    ASSERT_EQ(symlink("outside/victim", name), 0);
    try {
      MaintenanceIfDue("N");
      ADD_FAILURE() << "no error";
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.number, 75);
    }
    EXPECT_EQ(ReadWholeFile("outside/victim").value_or(""), "keep me\n");
    EXPECT_EQ(ReadScoreFile().LastMaintDate, kYesterday);  // not done: it runs again
    ASSERT_EQ(unlink(name), 0);
    std::filesystem::remove_all("outside");
    RecoverGameDirectory();
    NewCall();
  }
}

TEST_F(MaintStepTest, FailedApplyIsUndoneAtOnce) {
  const struct {
    const char* what;
    bool sync;
    int failures;  // syncs that fail
  } cases[] = {{"the second message file's append", false, 0},
               {"a sync of the pass", true, 1},
               {"every sync of the file system", true, 1000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScoreFile(kYesterday, 3);
    Players();
    DeleteFile("2.msg");
    SyncWrittenFiles();
    const DirState before = Snapshot();
    int failures = c.failures;
    if (c.sync) {
      Fs().syncfs = [&failures](int fd) {
        if (failures-- <= 0) return RealFsOps().syncfs(fd);
        errno = EROFS;  // a failed sync; EIO would be a lost game directory
        return -1;
      };
    } else {
      const auto real = Fs().write;
      Fs().write = [real](const std::string& path, int fd, const char* data, size_t size,
                          int64_t offset) -> ssize_t {
        if (path.ends_with("2.msg")) {
          errno = ENOSPC;
          return -1;
        }
        return real(path, fd, data, size, offset);
      };
    }
    try {
      MaintenanceIfDue("N");
      ADD_FAILURE() << "no error";
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.number, c.sync ? 57 : 61);
    }
    ResetFsOps();
    EXPECT_EQ(FileExists(kJournalFileName), c.failures > 1);
    RecoverGameDirectory();
    EXPECT_EQ(WithoutRecoveryLine(Snapshot()), before) << Diff(WithoutRecoveryLine(Snapshot()), before);
    NewCall();
    EXPECT_TRUE(MaintenanceIfDue("N"));
    EXPECT_NE(ReadWholeFile("2.msg").value_or("").find("INTEREST EARNED"), std::string::npos);
  }
}

}  // namespace

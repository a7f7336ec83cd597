// The door reset cut by a power cut at any point, on a local disk and on FUSE: it only deletes,
// so it ends fully reset when the sysop runs it again, and it is on disk when it returns.
#include <unistd.h>

#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <utility>

#include "platform/crash_model.h"
#include "platform/file_sync.h"
#include "platform/fs_recorder.h"
#include "util/util_fixture.h"

namespace {

// Runs the door reset once on a prepared game, then rebuilds the directory as a power cut could
// have left it at each point of that run and resets again there. Each second run must end in the
// same files and contents as the uncut one. Names the crash model ignores are dropped from both
// sides before they are compared, so only the game's own files count.
DirState Clean(DirState s) {
  std::erase_if(s, [](const auto& f) { return CrashModel::Ignored(f.first); });
  return s;
}

DirState Snapshot() {
  DirState out;
  for (const auto& e : std::filesystem::directory_iterator(".")) {
    const std::string name = e.path().filename();
    if (e.is_regular_file()) out[name] = ReadWholeFile(name).value_or("");
  }
  return Clean(out);
}

using DoorResetCut = UtilTest;

TEST_F(DoorResetCut, CutAnywhereItEndsFullyResetWhenRunAgain) {
  for (ModelFs fs : {ModelFs::kLocal, ModelFs::kFuse}) {
    SCOPED_TRACE(FsName(fs));
    AddPlayer("BOB SMITH", "BOBBY");
    AddPlayer("ANN", "ANNIE");
    for (const char* f : {"1.msg", "2.MSG", "brindlox.bul", "local.bul", "brindlox.log", "stores.dat",
                          "today.dat", "vorntot.dat", "vorntot.old", "vorntot.hst", "gwall.dat",
                          "brindlox.dat", "sysop.cfg", "vorn.dat"})
      WriteWholeFile(f, std::string(f) + "\r\n");
    SyncWrittenFiles();
    auto model = std::make_unique<CrashModel>(fs);
    DoorReset(con_);
    ResetFsOps();
    const DirState reset = Clean(model->LiveAt(model->Changes()));
    // Of the fourteen files written above and the player file, these four must remain.
    EXPECT_EQ((std::set<std::string>{"brindlox.dat", "gwall.dat", "sysop.cfg", "vorn.dat"}),
              [&] {
                std::set<std::string> names;
                for (const auto& [n, _] : reset) names.insert(n);
                return names;
              }());
    // Keeps no unsynced byte and no unsynced change, so the state matches only if the deletions
    // were already synced when the reset returned.
    const CrashChoice nothing{"nothing unsynced", [](const std::string&, size_t) -> size_t { return 0; },
                              [](size_t) { return WriteFate::kAbsent; }};
    EXPECT_EQ(Clean(model->StateAt(model->Changes(), nothing)), reset) << "not on disk at its end";
    const std::string home = std::filesystem::current_path();
    std::mt19937 rng(11);
    // Counts from 0 to Changes() inclusive, so the cuts before the first change and after the last
    // are tried too.
    for (size_t p = 0; p <= model->Changes(); ++p) {
      for (const CrashChoice& choice : model->ChoicesAt(p, 2, rng)) {
        const std::string dir = home + "/cut" + std::to_string(p);
        CrashModel::Materialize(Clean(model->StateAt(p, choice)), dir);
        ASSERT_EQ(chdir(dir.c_str()), 0);
        {
          FsRecorder no_disk_flushes;
          DoorReset(con_);
        }
        const DirState again = Snapshot();
        // Leaves the directory before removing it; its name depends only on `p`, so the next
        // choice uses it again.
        ASSERT_EQ(chdir(home.c_str()), 0);
        std::filesystem::remove_all(dir);
        EXPECT_EQ(again, reset) << "cut after change " << p << ", " << choice.what;
      }
    }
  }
}

}  // namespace

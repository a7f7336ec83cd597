// EXTRA "MONTH": the monthly reset — last month's winner and the high score kept, everything
// else (players, messages, the wall, the ranking, the market's history) started again.
#include <string>
#include <vector>

#include "data/settings.h"
#include "data/state_files.h"
#include "data/values.h"
#include "game/extra.h"
#include "messages/bulletin.h"
#include "platform/file_step.h"
#include "platform/files.h"
#include "platform/lock.h"
#include "platform/rnd.h"
#include "platform/runtime_error.h"

namespace {

constexpr const char* kWallFileName = "gwall.dat";

// Step 2: the best entry of the ranking file; a placeholder appended first gives an empty file
// an entry to read. The name is kept as the file holds it (padded when BULLETIN wrote it).
RankEntry LastMonthsBest() {
  AppendToFile(kRankingFileName, FileText().Line(RankingLine("NOBODY", Currency())).str());
  FieldReader in(kRankingFileName);
  RankEntry best;
  best.Name = in.Text();
  best.Worth = in.Money();
  return best;
}

}  // namespace

void ExtraMonth(int month) {
  try {
    GameLock lock(LockId::kMaintenance);
    StepLocks locks;  // everything the step changes, from before it reads until its commit
    Randomize();
    ReadScoreFile();  // 1: a missing score file stops the reset before anything is deleted
    const std::string today = TodayText();
    // One step: finished at the next start when a crash cuts it before the new LastMaintDate and
    // LastMonth (lines 6 and 7 of the score file) are on disk, which are written last. The
    // journal holds the reset's new state (deletions and new contents), never the old game.
    FileStep step(StepKind::kRedo, "The monthly reset of " + today, kScoreFileName, {6, 7});
    RankEntry best;
    best = LastMonthsBest();                            // 2
    WriteDefaultRankingFile();                          // 3
    ResetTodayFile();                                   // 4
    if (FileExists(kWallFileName)) DeleteFile(kWallFileName);  // 5
    DeleteByPattern(".", "*.msg");                      // 6
    DeleteByPattern(".", "*.ply");
    DeleteFile(kStoresFileName);
    WriteRandomStoreRates();                            // 7
    ResetScroungeTotal();                               // 8
    RewriteStockHistory(Currency::Whole(kStartSharePrice));  // 9
    WriteStockSetDate(today);                           // 10
    UpdateScoreFile([&](ScoreFile& s) {                 // 1, 2 and 11
      s.LastMonth = month;
      s.LastMaintDate = today;
      s.LastMonthName = best.Name;
      s.LastMonthScore = best.Worth;
      if (best.Worth > s.HighScore) {
        s.HighName = best.Name;
        s.HighScore = best.Worth;
        s.HighDate = today;
      }
    });
    step.Commit();
  } catch (RuntimeError& e) {
    if (e.location == 0) e.location = kExtraLocation;
    throw;
  }
}

// The door reset (deleting the game's state so that it starts afresh) and the score reset.
#include "data/console_dialogue.h"
#include "data/settings.h"
#include "platform/files.h"
#include "platform/lock.h"
#include "util/vornutil.h"

namespace {

// In this order; settings, door configuration, banking, score file, items and wall stay.
constexpr const char* kResetPatterns[] = {
    "brindlox.ply", "*.msg", "*.bul", "*.log", "stores.dat", "today.dat", "vorntot.*",
};

}  // namespace

void DoorReset(Console& con) {
  ConPrint(con, "Resetting the entire door!");
  // Deleted directly: a pattern is never handed to a shell. The deletions reach the disk
  // together at the end. It only deletes, so a reset cut by a crash ends fully reset when run
  // again; under the maintenance lock, so that it never falls inside a node's maintenance.
  GameLock lock(LockId::kMaintenance);
  FileSyncPass pass;
  for (const char* pattern : kResetPatterns) DeleteByPattern(".", pattern);
  pass.Finish();
}

void ScoreReset(Console&) {
  // Under the score lock, so that a game session's read-change-rewrite cannot undo the reset.
  GameLock lock(LockId::kScoreFile);
  WriteScoreFile(ScoreResetValues());
}

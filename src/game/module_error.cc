// The error end the game's screens share.
#include "game/module_error.h"

#include "door/door.h"
#include "game/session_state.h"
#include "platform/lost_directory.h"

void SaveOfflineAfterError(int64_t record, PlayerRecord& player) {
  try {
    // One of the last writes a lost game directory lets through.
    const LastWriteAttempt attempt(LastWrite::kPlayerRecord);
    player.Node = "999";
    Players().Write(record, player);
  } catch (const RuntimeError&) {
    // The record cannot be written either; the trap still logs the first error.
  }
}

void ModuleErrorTrap(const RuntimeError& e, int location, int64_t record, PlayerRecord* player) {
  if (player != nullptr) SaveOfflineAfterError(record, *player);
  Game().Players.Close();
  DoorErrorTrap(e.number, e.location != 0 ? e.location : location);
}

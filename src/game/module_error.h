// The error end the game's screens share: the player put offline and written back, the player
// file closed, then the error trap.
#pragma once
#include <cstdint>

#include "data/player_file.h"
#include "platform/runtime_error.h"

// After a run-time error: `player` written back as record `record` with the player offline
// (Node "999"). A write that fails too is let go, so the error trap logs the first error.
void SaveOfflineAfterError(int64_t record, PlayerRecord& player);

// A screen's end after the run-time error `e`: `player` saved offline as record `record` when it
// is given (the screen has read its record), the player file closed, and the error trap at the
// error's own location, or else at the screen's `location`. Never returns.
[[noreturn]] void ModuleErrorTrap(const RuntimeError& e, int location, int64_t record,
                                  PlayerRecord* player);

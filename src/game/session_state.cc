// The session values of the main game module, the record buffer and the lost-caller end.
#include "game/session_state.h"

#include <climits>
#include <cmath>
#include <memory>

#include "door/door.h"
#include "game/key_read.h"
#include "game/main_module.h"
#include "platform/lost_directory.h"
#include "platform/runtime_error.h"

namespace {
std::unique_ptr<GameSession>& Current() {
  static std::unique_ptr<GameSession> session = std::make_unique<GameSession>();
  return session;
}
}  // namespace

GameSession& Game() { return *Current(); }

// Destroys the old session, so a reference taken from Game() or Players() before this call must
// not be used after it.
void ResetGameSession() { Current() = std::make_unique<GameSession>(); }

PlayerFile& Players() {
  PlayerFile& f = Game().Players;
  if (!f.IsOpen()) f.Open();
  return f;
}

int& ErrorLocation() {
  static int location = kStartUpLocation;
  return location;
}

int32_t ToLong(double v) {
  // In the default rounding mode halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4.
  double r = std::nearbyint(v);
  // Written as a negated range test so that NaN, which fails both comparisons, throws too.
  if (!(r >= INT32_MIN && r <= INT32_MAX)) throw RuntimeError(6, 0, "overflow");
  return static_cast<int32_t>(r);
}

void WritePlayer() {
  GameSession& g = Game();
  if (!g.Players.IsOpen()) g.Players.Open();
  g.Players.Write(g.RecordNumber, g.Player);
}

void ReadPlayer() {
  GameSession& g = Game();
  if (!g.Players.IsOpen()) g.Players.Open();
  g.Player = g.Players.Read(g.RecordNumber);
}

void SaveOffline() {
  GameSession& g = Game();
  SaveFrom from = g.HookSaves;
  g.HookSaves = SaveFrom::kNothing;  // once, even when the write below fails
  if (from == SaveFrom::kNothing || g.RecordNumber <= 0) return;
  // One of the last writes a lost game directory lets through.
  const LastWriteAttempt attempt(LastWrite::kPlayerRecord);
  if (!g.Players.IsOpen()) g.Players.Open();
  // The sub-screen's changes are in the file, not in this buffer; writing the buffer without this
  // read would undo them.
  if (from == SaveFrom::kFile) g.Player = g.Players.Read(g.RecordNumber);
  g.Player.Node = "999";
  g.Players.Write(g.RecordNumber, g.Player);
  g.Players.Close();
}

void LostCaller() {
  SaveOffline();
  // SaveOffline returns early, without closing, when it has nothing to save.
  Game().Players.Close();
  DoorExit("N");
}

bool CallerLost() { return Door().DoorKey == "-1"; }

std::string ReadMenuKey() {
  DoorInput(kStandardKeyRead);
  // Handled here so that the callers' key loops end on a time-out without a test of their own.
  if (CallerLost()) LostCaller();
  return Upper(Door().DoorKey);
}

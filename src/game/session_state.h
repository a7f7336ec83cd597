// The values the main game module keeps for the whole session: the caller, the node, the open
// player file with the current player's record, the settings, the score values and the market.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "data/player_file.h"
#include "data/settings.h"
#include "data/state_files.h"
#include "data/values.h"
#include "game/value.h"

// Where the session-end hook finds the record it marks offline.
enum class SaveFrom {
  kNothing,  // no record loaded (before the lookup, during a new player's creation, refused)
  kBuffer,   // the main module's buffer is current: write it
  kFile,     // a sub-screen owns the record (or a restarted record waits): re-read it from the file
};

struct GameSession {
  std::string UserName;          // upper case, trimmed (also Door().UserName)
  std::string NodeText;          // the node as digits
  int64_t RecordNumber = 0;      // 1-based; 0 until found or created
  int64_t PlayerCount = 0;       // records in the player file at start-up
  std::string MessageFileName;   // RecordNumber + ".MSG"
  Currency SharePrice;
  StoreRates StorePercent{};     // 1..20
  Currency TotalPlays;
  Single EntriesLeft = 0;

  SysopSettings Settings;
  Currency MaxBanked;
  ScoreFile Score;               // as read at start-up (steps 16 and 18)

  PlayerFile Players;            // open from step 20 on
  PlayerRecord Player;           // the current player's record buffer

  // Creation dialogue.
  bool ReuseRecord = false;
  int Tries = 0;

  // Main menu values, refreshed at every menu display.
  BookBonuses Bonuses;
  Currency StockWorth, NetWorth;
  int ItemsHeld = 0;

  SaveFrom HookSaves = SaveFrom::kNothing;
};

// The one session of this process.
GameSession& Game();
// A fresh session (closes the player file of the old one).
void ResetGameSession();

// The session's player file, opened first when it is not open.
PlayerFile& Players();

// Writes the buffer as record RecordNumber.
void WritePlayer();
// Reads record RecordNumber into the buffer.
void ReadPlayer();
// Sub-screens own the record while they run: the buffer is written before, read back after, and
// an end of the session inside them saves the file's copy rather than the stale buffer.
template <typename F>
void CallSubScreen(F&& screen) {
  WritePlayer();
  Game().HookSaves = SaveFrom::kFile;
  screen();
  Game().HookSaves = SaveFrom::kBuffer;
  ReadPlayer();
}

// The lost-caller end: Node "999", the record written, files closed, DoorExit("N").
[[noreturn]] void LostCaller();
// True when DoorKey is "-1" (an input's own time-out ran out, or the caller typed it).
bool CallerLost();
// The standard menu key read (row 22, column 1, one key, 240 s): the key in capitals. "-1" is
// the lost caller.
std::string ReadMenuKey();

// VORNUTIL, the sysop utility: its main menu and the actions behind the ten choices. Every action
// opens, reads or writes the game files it needs in the current directory and closes them again.
#pragma once
#include <cstdint>
#include <functional>
#include <string_view>

#include "data/player_file.h"
#include "platform/console.h"

// Start and main menu until QUIT. Run-time errors pass out to main(), which ends silently.
void RunVornutil(Console& con);

// Choice 1 and 10.
void DoorReset(Console& con);
void ScoreReset(Console& con);
// Choices 2, 3 and 5.
void DoorConfigEditor(Console& con);
void SettingsEditor(Console& con);
void BankingSetup(Console& con);
// Choices 6 and 7.
void ItemAdder(Console& con);
void ItemEvaluator(Console& con);
// Choices 8 and 9.
void GiveSpecialItem(Console& con);
void ViewEditPlayer(Console& con);

// Offers each record whose alias or real name holds `name` (upper-cased, trimmed) until the
// sysop says yes; the record number, or 0 after "Player not found!" (the file is then closed).
// A missing player file holds nobody and is not created.
int64_t FindPlayer(Console& con, PlayerFile& file, std::string_view name);

// Re-reads record n under its lock, lets `change` alter it and writes it back, so that an edit
// does not write back values that a game session changed since the screen was drawn.
void ChangePlayer(PlayerFile& file, int64_t n, const std::function<void(PlayerRecord&)>& change);

// The evaluator's price band 0-6 of a price (each upper limit belongs to its own band: 50 is in
// the first, 2500 in the sixth; a price of zero or below counts in the first).
int PriceBand(Currency price);

// The slot a special item goes into: the first empty one; else the cheapest below 100,000
// (first of equals); else 0, the slot no screen shows.
int SpecialItemSlot(const PlayerRecord& r);

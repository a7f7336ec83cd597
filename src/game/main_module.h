// The steps of the main game module, shared between its files: start-up, the player entry, the
// main menu and the quit sequence. Each step ends the session or hands over to the next one.
#pragma once
#include <cstdint>
#include <string>

#include "data/values.h"

// Error locations the main module reports to the error trap (KELVANE.ERR "in Line").
constexpr int kStartUpLocation = 100;
constexpr int kPlayerEntryLocation = 200;
constexpr int kMainMenuLocation = 300;
constexpr int kQuitLocation = 400;
int& ErrorLocation();  // where the main module is now

// Start-up steps 2 to 21 (the local logon of step 5 when `localLogon`).
void StartUp(bool localLogon);
// Step 5: the local logon on the plain console, with the node check.
void LocalLogon();
// True when some record of the player file holds `nodeText` in Node (trimmed).
bool NodeInUse(const std::string& nodeText);

// The player lookup and what follows it (restart rules, first entry of a day, new player).
[[noreturn]] void PlayerLookup();
[[noreturn]] void FirstEntryOfDay();
// The helpers' bill once the wage is drawn: the demand, the kismet or pay choice, the outcome.
[[noreturn]] void HelpersPay(Currency wage);
[[noreturn]] void CreatePlayer();
// One stat of a new player from one draw `rnd` in [0, 1): INT(rnd * 16 + 10), 10 to 25.
int32_t RollStat(float rnd);

// The two doors into the main menu.
[[noreturn]] void MenuEntry();    // the prime mark ends, then the display
[[noreturn]] void MenuDisplay();
// Recomputes the menu values (bonuses, worths, items held) after writing the record.
void RefreshMenuValues();

// Where a screen run inside the main module hands back to the menu: its key loop, menu display
// or menu entry.
enum class MenuNext { kKeyLoop, kDisplay, kEntry };

// Screens of the main module (game/bank.cc, helpers.cc, levels.cc, dump.cc): the bank of
// scrounges (W), the search for helpers (F), stat levels (B), dumping all items (D).
MenuNext BankScreen();
MenuNext HelpersScreen();
MenuNext LevelsScreen();
MenuNext DumpItems();
// A row-22 message: centred in bright white with colour codes, one second, row 22 cleared.
void Row22Message(const std::string& text);

// The quit sequence: score file, conceal offer, prime offer, save, end of session.
[[noreturn]] void QuitSequence();
// The conceal cost of items worth `total` in all: INT(total * 0.1) with 0.1 as a 32-bit float.
Currency ConcealCost(Currency total);
// The priming cost of a weapon level; 0 for a level with no cost (none, or outside 1 to 10).
Currency PrimeCost(double weaponLevel);

// A number stored into a LONG field: rounded to the nearest whole number; out of range is the
// run-time error 6 (Overflow), as the system's own conversion gives.
int32_t ToLong(double v);

// Saves the loaded record offline as the session-end hook does (once; nothing when none).
void SaveOffline();

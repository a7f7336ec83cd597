// EQUIP: the equipment screen. Gloves, boots, helmet and weapon are bought one level at a time,
// levels 0 to 10, each at a fixed price by kind and level held.
#include "game/equip.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "data/player_file.h"
#include "door/door.h"
#include "game/key_read.h"
#include "game/module_error.h"
#include "game/session_state.h"
#include "platform/runtime_error.h"

namespace {

constexpr int kTopLevel = 10;
// Subtracting this from a Tally number gives the row in kPrices, so the price rows must stay in
// Tally order.
constexpr int kFirstKind = 7;  // Tally(7) to Tally(10): gloves, boots, helmet, weapon

// Price of the next level by the level held (0 to 9), whole dollars.
constexpr std::array<std::array<int64_t, kTopLevel>, 4> kPrices = {{
    {300, 600, 1100, 1800, 3200, 5000, 7500, 10000, 15000, 25000},    // gloves
    {400, 800, 1200, 2000, 4000, 6000, 8000, 12000, 20000, 30000},    // boots
    {500, 1000, 1500, 2300, 5000, 6500, 9000, 15000, 23000, 30000},   // helmet
    {500, 1000, 1500, 2300, 5000, 10000, 20000, 30000, 40000, 50000}, // weapon
}};

// Ties a menu key to the Tally entry holding the level and to the screen row showing it.
struct Kind {
  char key;
  int tally;
  int row;
};
constexpr std::array<Kind, 4> kKinds = {{{'H', 7, 3}, {'F', 8, 4}, {'P', 9, 5}, {'W', 10, 6}}};

// EQUIP's own record buffer.
struct EquipState {
  int64_t record = 0;
  bool loaded = false;  // the record has been read, so the error end may write it
  PlayerRecord player;
};

void Write(EquipState& s) { Players().Write(s.record, s.player); }

// The level is shown as the text stored in the record, while its numeric value decides between a
// price and MAXED!.
void DrawValues(const EquipState& s) {
  for (const Kind& k : kKinds) {
    const double level = TallyValue(s.player, k.tally);
    DoorPrint("LEVEL " + Trim(s.player.Tally[static_cast<size_t>(k.tally)]),
              {.fg = kYellow, .bg = kRed, .row = k.row, .col = 34});
    DoorPrint(level >= kTopLevel ? "MAXED!" : FormatMoney(EquipPrice(k.tally, level)),
              {.fg = kYellow, .bg = kRed, .row = k.row, .col = 50});
  }
  DoorPrint("^Cash Left^: " + FormatMoney(s.player.Cash),
            {.row = 15, .col = 30, .colourCodes = true});
}

void Refusal(const char* text) {
  DoorPrint(text, {.row = 22, .col = 1, .centre = true, .colourCodes = true});
  DoorDelay(2);
  DoorClearEol(22, 1, 0);
}

// Both refusals come before anything is changed, and cash equal to the price is enough. Boots at
// level 2 with 1500 in cash cost 1200, leaving 300 and level 3, and the screen then offers level 4
// for 2000.
void Buy(EquipState& s, const Kind& k) {
  PlayerRecord& p = s.player;
  const double level = TallyValue(p, k.tally);
  if (level >= kTopLevel) return Refusal("You're MAXED OUT in that value!!");
  const Currency price = EquipPrice(k.tally, level);
  if (p.Cash < price) return Refusal("You don't have enough cash!!");
  p.Cash -= price;
  SetTally(p, k.tally, level + 1);
  // Stored at once, so a purchase does not depend on how the visit ends.
  Write(s);
  DoorClearEol(15, 30, 0);
  for (const Kind& other : kKinds) {
    // The 33 blanks cover columns 31 to 63, both the level and the price, so a shorter text such
    // as MAXED! leaves nothing of a longer price behind.
    DoorPrint(std::string(33, ' '), {.fg = kYellow, .bg = kRed, .row = other.row, .col = 31});
  }
  DrawValues(s);
}

[[noreturn]] void LeaveOnTimeOut(EquipState& s) {
  // Node "999" marks the player as offline. It has to be set before the write, and the write has
  // to come before the file is closed.
  s.player.Node = "999";
  Write(s);
  Game().Players.Close();
  DoorExit("N");
}

void Run(EquipState& s) {
  // Purchases change this buffer and the file, not Game().Player, so a copy of the record held
  // elsewhere goes stale.
  s.player = Players().Read(s.record);
  // Set only once the read has succeeded. If it throws, EQUIP hands the error trap a null record
  // instead of an empty player.
  s.loaded = true;
  DoorCls(0);
  DoorShowFile(Door().ColourMode == -1 ? "vorn.015" : "vorna.015", 0, 1);
  DrawValues(s);
  for (;;) {
    DoorInput(kStandardKeyRead);
    if (Door().DoorKey == "-1") LeaveOnTimeOut(s);
    const std::string key = Upper(Door().DoorKey);
    if (key == "M") {
      Write(s);
      return;
    }
    for (const Kind& k : kKinds) {
      if (key.size() == 1 && key[0] == k.key) Buy(s, k);
    }
  }
}

}  // namespace

Currency EquipPrice(int kind, double level) {
  // Keeps both table indexes in range: kinds 7 to 10 become rows 0 to 3, and a level below 10
  // becomes at most column 9.
  if (kind < kFirstKind || kind > kFirstKind + 3 || level >= kTopLevel) return Currency();
  // A level of 3.7 is priced as 3 and one of -2 as 0, so a helmet at 3.7 costs 2300.
  const double whole = std::max(0.0, Int(level));
  return Currency::Whole(kPrices[static_cast<size_t>(kind - kFirstKind)][static_cast<size_t>(whole)]);
}

void EQUIP(Single& recordNumber) {
  EquipState s;
  s.record = static_cast<int64_t>(recordNumber);
  try {
    Run(s);
  } catch (const RuntimeError& e) {
    ModuleErrorTrap(e, kEquipLocation, s.record, s.loaded ? &s.player : nullptr);
  }
}

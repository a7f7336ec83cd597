// EQUIP: the equipment screen, where gloves, boots, helmet and weapon are bought level by level.
#pragma once
#include "data/values.h"

// Error location of EQUIP in KELVANE.ERR.
constexpr int kEquipLocation = 1000;

// Reads record `recordNumber` of the player file, runs the screen and writes the record after
// every purchase and on leaving with M.
void EQUIP(Single& recordNumber);

// The price of the next level of equipment kind `kind` (7 gloves, 8 boots, 9 helmet, 10 weapon,
// the Tally holding it) when `level` is held; 0 at level 10 or more (nothing left to buy). A
// level below 0 or between whole numbers is priced as the whole level below it, at least 0.
Currency EquipPrice(int kind, double level);

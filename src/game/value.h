// VALUE: the six book bonuses of a player, derived from the item slots of the player's record
// as the player file holds it.
#pragma once
#include <array>

#include "data/values.h"

class PlayerFile;
struct PlayerRecord;

// Reads record `recordNumber` from the open player file and sets the six bonuses.
// Throws RuntimeError when the record cannot be read.
void VALUE(Single& bargain, Single& charisma, Single& kismet, Single& pilfer, Single& scrounge,
           Single& weapon, Single recordNumber, const PlayerFile& file);

// The same rules on a record in memory (the covert actions use them on a target's record).
struct BookBonuses {
  Single Bargain = 0, Charisma = 0, Kismet = 0, Pilfer = 0, Scrounge = 0, Weapon = 0;
};
BookBonuses BookBonusesOf(const PlayerRecord& r);

// VALUE: the six book bonuses of a player from the books in the player's item slots.
#include "game/value.h"

#include <algorithm>

#include "data/player_file.h"

namespace {

// What one book adds to each bonus, in the order bargain, charisma, kismet, pilfer, scrounge,
// weapon.
struct Book {
  const char* name;
  int add[6];
};

constexpr Book kBooks[] = {
    {"BOOK OF BARGAIN", {5, 0, 0, 0, 0, 0}},
    {"BOOK OF CHARISMA", {0, 5, 0, 0, 0, 0}},
    {"BOOK OF KISMET", {0, 0, 5, 0, 0, 0}},
    {"BOOK OF PILFER", {0, 0, 0, 5, 0, 0}},
    {"BOOK OF SCROUNGE", {0, 0, 0, 0, 5, 0}},
    {"BOOK OF WEAPONRY", {0, 0, 0, 0, 0, 10}},
    {"BOOK OF KNOWLEDGE", {1, 1, 1, 1, 1, 0}},
    {"CURSED BOOK OF BARGAIN", {-5, 0, 0, 0, 0, 0}},
    {"CURSED BOOK OF CHARISMA", {0, -5, 0, 0, 0, 0}},
    {"CURSED BOOK OF KISMET", {0, 0, -5, 0, 0, 0}},
    {"CURSED BOOK OF PILFER", {0, 0, 0, -5, 0, 0}},
    {"CURSED BOOK OF SCROUNGE", {0, 0, 0, 0, -5, 0}},
    {"CURSED BOOK OF WEAPONRY", {0, 0, 0, 0, 0, -10}},
    {"CURSED BOOK OF KNOWLEDGE", {-1, -1, -1, -1, -1, 0}},
};

constexpr int kSlots = 30;

}  // namespace

BookBonuses BookBonusesOf(const PlayerRecord& r) {
  int total[6] = {0, 0, 0, 0, 0, 0};
  for (int slot = 1; slot <= kSlots; ++slot) {
    std::string name = Trim(r.ItemName[slot]);
    for (const Book& b : kBooks) {
      if (name != b.name) continue;
      for (int k = 0; k < 6; ++k) total[k] += b.add[k];
      break;
    }
  }
  // Clamped once, on the totals: the slot order does not matter.
  for (int k = 0; k < 5; ++k) total[k] = std::clamp(total[k], -5, 5);
  total[5] = std::clamp(total[5], -10, 10);
  BookBonuses out;
  out.Bargain = static_cast<Single>(total[0]);
  out.Charisma = static_cast<Single>(total[1]);
  out.Kismet = static_cast<Single>(total[2]);
  out.Pilfer = static_cast<Single>(total[3]);
  out.Scrounge = static_cast<Single>(total[4]);
  out.Weapon = static_cast<Single>(total[5]);
  return out;
}

void VALUE(Single& bargain, Single& charisma, Single& kismet, Single& pilfer, Single& scrounge,
           Single& weapon, Single recordNumber, const PlayerFile& file) {
  BookBonuses b = BookBonusesOf(file.Read(static_cast<int64_t>(recordNumber)));
  bargain = b.Bargain;
  charisma = b.Charisma;
  kismet = b.Kismet;
  pilfer = b.Pilfer;
  scrounge = b.Scrounge;
  weapon = b.Weapon;
}

// Stat levels (menu key B): the five stored stats are raised one level at a time for cash, up to
// level 25; books do not count here.
#include <array>
#include <string>

#include "data/player_file.h"
#include "data/values.h"
#include "door/door.h"
#include "game/main_module.h"
#include "game/session_state.h"

namespace {

constexpr int32_t kTopLevel = 25;
constexpr int64_t kPricePerLevel = 200;

// One row ties a key to its screen row and its field in the player record, so drawing and buying
// work from the same table.
struct StatRow {
  char key;
  int row;
  int32_t PlayerRecord::*stat;
};

// Screen order: scrounge, charisma, kismet, pilfer, bargain.
constexpr std::array<StatRow, 5> kStats = {{
    {'S', 5, &PlayerRecord::Scrounge},
    {'C', 6, &PlayerRecord::Charisma},
    {'K', 7, &PlayerRecord::Kismet},
    {'P', 8, &PlayerRecord::Pilfer},
    {'B', 9, &PlayerRecord::Bargain},
}};

// The price depends on the level held now, not the one bought: going from 7 to 8 costs 1400, and
// the last step, from 24 to 25, costs 4800.
Currency LevelPrice(int32_t stat) { return Currency::Whole(kPricePerLevel * stat); }

// Redraws every row after a purchase, since the cash, the level and the next price all change. The
// cash is cleared first because it gets shorter as it falls.
void DrawValues() {
  const PlayerRecord& p = Game().Player;
  DoorClearEol(18, 38, 0);
  DoorPrint(FormatMoney(p.Cash), {.row = 18, .col = 38});
  for (const StatRow& s : kStats) {
    const int32_t value = p.*s.stat;
    DoorPrint(FieldNum(value), {.fg = kYellow, .bg = kRed, .row = s.row, .col = 36});
    DoorPrint(value >= kTopLevel ? "MAXED!" : FormatMoney(LevelPrice(value)),
              {.fg = kYellow, .bg = kRed, .row = s.row, .col = 48});
  }
}

}  // namespace

MenuNext LevelsScreen() {
  PlayerRecord& p = Game().Player;
  DoorCls(0);
  DoorShowFile(Door().ColourMode == -1 ? "vorn.007" : "vorna.007", 0, 1);
  DrawValues();
  for (;;) {
    const std::string key = ReadMenuKey();
    if (key == "M") return MenuNext::kEntry;
    for (const StatRow& s : kStats) {
      // The length test comes first so that key[0] is read only from a one-character key.
      if (key.size() != 1 || key[0] != s.key) continue;
      // A reference into the session's player record, so raising it below changes what WritePlayer
      // saves.
      int32_t& stat = p.*s.stat;
      const Currency price = LevelPrice(stat);
      // The top level is tested before the cash, so a maxed stat gives that message even to a
      // player without money. Cash equal to the price is enough.
      if (stat >= kTopLevel) {
        Row22Message("You're MAXED OUT in that value!!");
      } else if (p.Cash < price) {
        Row22Message("You don't have enough cash!!");
      } else {
        // The price was fixed before the level goes up; worked out afterwards, it would be one
        // step too high.
        p.Cash -= price;
        stat += 1;
        WritePlayer();
        DrawValues();
      }
    }
  }
}

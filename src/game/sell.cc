// The main menu's S key: the choice between the stores and a cursed book, and the paid removal
// of a cursed book, which no store buys.
#include "game/sell.h"

#include <string>

#include "data/player_file.h"
#include "data/values.h"
#include "door/door.h"
#include "game/main_module.h"
#include "game/session_state.h"
#include "game/stores.h"

namespace {

// Both the least cash needed and the sum charged: exactly 750 is enough and leaves 0.
const Currency kCursedRemoval = Currency::Whole(750);

// Gives the lowest slot from 1 to 30 whose name begins with CURSED; 0 means none. The search from
// position 0 cannot match later in a name.
int FirstCursedSlot(const PlayerRecord& p) {
  for (int i = 1; i <= 30; ++i) {
    if (p.ItemName[i].rfind("CURSED", 0) == 0) return i;
  }
  return 0;
}

}  // namespace

MenuNext SellItems() {
  if (ItemCount(Game().Player) == 0) {
    Row22Message("You have no items to sell!!");
    return MenuNext::kKeyLoop;
  }
  for (;;) {
    DoorInput({.timeout = 240,
               .autoEnter = true,
               .prompt = "Sell to [`S`]tore or sell a [`C`]ursed Book",
               .row = 22,
               .col = 21});
    // Tested before the keys: "-1" is neither S nor C, so the loop would prompt a lost caller
    // again.
    if (CallerLost()) LostCaller();
    const std::string key = Upper(Door().DoorKey);
    if (key == "S") {
      StoresScreen();
      return MenuNext::kEntry;
    }
    if (key == "C") return SellCursedBook();
  }
}

MenuNext SellCursedBook() {
  PlayerRecord& p = Game().Player;
  const int slot = FirstCursedSlot(p);
  if (slot == 0) {
    // The prompt from SellItems still stands in row 22 and is wider than this message, so its ends
    // would show.
    DoorClearEol(22, 1, 0);
    Row22Message("You have no cursed items to sell!!");
    return MenuNext::kKeyLoop;
  }
  if (p.Cash < kCursedRemoval) {
    DoorClearEol(22, 1, 0);
    Row22Message("You don't have enough money to sell the cursed item!!");
    return MenuNext::kKeyLoop;
  }
  DoorCls(0);
  DoorShowFile(Door().ColourMode == -1 ? "vorn.018" : "vorna.018", 0, 1);
  for (;;) {
    const std::string key = ReadMenuKey();
    if (key == "N") return MenuNext::kDisplay;
    if (key == "Y") {
      // Cash and slot change in the buffer, then reach the file in one write. Until Y nothing
      // changes, so N costs nothing.
      p.Cash -= kCursedRemoval;
      EmptySlot(p, slot);
      WritePlayer();
      return MenuNext::kDisplay;
    }
  }
}

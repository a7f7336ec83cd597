// Dumping (menu key D): every item except books goes at half its value in one go.
#include <string>

#include "data/player_file.h"
#include "data/values.h"
#include "door/door.h"
#include "game/main_module.h"
#include "game/session_state.h"

namespace {

void Centred22(const std::string& text) {
  DoorPrint(text, {.row = 22, .col = 1, .centre = true, .colourCodes = true});
}

// Books and cursed books are kept, and so are empty slots.
bool Dumped(const PlayerRecord& p, int slot) {
  // The words may stand anywhere in the name, so a prefix before them does not expose a book to
  // dumping.
  return p.ItemName[slot].find("BOOK OF") == std::string::npos && !SlotEmpty(p, slot);
}

}  // namespace

MenuNext DumpItems() {
  GameSession& g = Game();
  PlayerRecord& p = g.Player;
  Centred22("Dump ALL items (except BOOKS) for half value? [`Y` or ^N^]");
  // Any answer but Y leaves the items alone.
  if (ReadMenuKey() != "Y") {
    DoorClearEol(22, 1, 0);
    return MenuNext::kKeyLoop;
  }
  DoorClearEol(22, 1, 0);
  Centred22("Working.....");
  for (int slot = 1; slot <= 30; ++slot) {
    if (!Dumped(p, slot)) continue;
    // Half is rounded down but never below 1: an item worth 25 brings 12, and one worth 1 still
    // brings 1.
    double half = Int(p.ItemValue[slot].ToDouble() / 2);
    if (half < 1) half = 1;
    p.Cash = Currency::FromDouble(Int(p.Cash.ToDouble() + half));
    EmptySlot(p, slot);
    DoorPrint(FormatMoney(p.Cash), {.fg = kYellow, .bg = kRed, .row = 5, .col = 48});
  }
  DoorClearEol(22, 1, 0);
  // One write covers all the slots, and it comes before the pause, so a caller lost there already
  // has the sale stored.
  WritePlayer();
  // Counted afresh, because the books kept still fill slots.
  g.ItemsHeld = ItemCount(p);
  Centred22("It is Done!");
  DoorPrint("        ", {.fg = kYellow, .bg = kRed, .row = 17, .col = 48});
  DoorPrint(FieldNum(g.ItemsHeld) + " of 30", {.fg = kYellow, .bg = kRed, .row = 17, .col = 48});
  DoorPause();
  if (CallerLost()) LostCaller();
  DoorClearEol(22, 1, 0);
  return MenuNext::kKeyLoop;
}

// The main menu: the screen with its status panel, the key loop and the keys handled here
// (list, help, colour switch, restart, top ten); quit hands over to the quit sequence.
#include <array>
#include <string>

#include "data/player_file.h"
#include "data/values.h"
#include "door/door.h"
#include "game/attack.h"
#include "game/equip.h"
#include "game/exchange.h"
#include "game/extra.h"
#include "game/grabage.h"
#include "game/main_module.h"
#include "game/sell.h"
#include "game/session_state.h"
#include "game/value.h"
#include "messages/bulletin.h"
#include "messages/message.h"
#include "platform/files.h"

namespace {

// What a key's handler leads to.
using Next = MenuNext;

// Pads but never cuts, so a text longer than its width pushes the rest of the line to the right.
std::string Field(std::string text, size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

std::string Number(double v) { return FieldNum(v); }

// Shows the worth, bonuses and item count kept in the session, and works out none of them itself,
// so RefreshMenuValues must have run first, as in DrawMenu.
void DrawPanel() {
  GameSession& g = Game();
  const PlayerRecord& p = g.Player;
  const BookBonuses& b = g.Bonuses;
  auto stat = [](int32_t value, Single bonus) {
    return FieldNumSingle(static_cast<Single>(value) + bonus);
  };
  const std::array<std::pair<int, std::string>, 12> rows = {{
      {5, FormatMoney(p.Cash)},
      {6, FormatMoney(g.StockWorth)},
      {7, FormatMoney(g.NetWorth)},
      {9, stat(p.Scrounge, b.Scrounge)},
      {10, stat(p.Charisma, b.Charisma)},
      {11, stat(p.Kismet, b.Kismet)},
      {12, stat(p.Pilfer, b.Pilfer)},
      {13, stat(p.Bargain, b.Bargain)},
      {15, Trim(p.Alias)},
      {16, Number(p.Helpers) + " of " + FieldNumSingle(g.Settings.MaxHelpers)},
      {17, Number(g.ItemsHeld) + " of 30"},
      {18, FieldNum(p.ScroungesToday)},
  }};
  for (const auto& [row, text] : rows)
    DoorPrint(text, {.fg = kYellow, .bg = kRed, .row = row, .col = 48});
}

void DrawMenu() {
  GameSession& g = Game();
  DoorShowFile("vorn.001", 0, 1);
  RefreshMenuValues();
  // The blinking Message Menu entry is laid over the menu only when the message file is longer
  // than 35; at 35 or less the screen file's own text stays.
  if (FileLength(g.MessageFileName) > 35) {
    DoorPrint(Door().ColourMode == -1 ? "%{M{essage Menu" : "*M-essage Menu",
              {.bg = kRed, .blink = true, .row = 15, .col = 12, .colourCodes = true});
  }
  DrawPanel();
  DoorPrint(Door().ProgramVersion, {.row = 20, .col = 55});
}

// The name starts in column 7, the condition in column 37 and the value in column 58. An empty
// slot still shows its number, and a condition or value of 0 is left blank.
std::string ItemLine(int slot) {
  const PlayerRecord& p = Game().Player;
  std::string line = Field(std::to_string(slot) + ".", 3) + "   ";
  bool empty = SlotEmpty(p, slot);
  line += Field(empty ? "" : TrimRight(p.ItemName[slot]), 30);
  int32_t condition = p.ItemCondition[slot];
  line += Field(condition == 0 ? "" : NumText(static_cast<double>(condition)), 10);
  line += std::string(11, ' ');
  if (p.ItemValue[slot].raw != 0) line += FormatMoney(p.ItemValue[slot]);
  return line;
}

Next ListItems() {
  DoorCls(0);
  DoorPrint("       Item Name                    Condition           Value (est)",
            {.row = 1, .col = 1});
  DoorPrint("    -------------------------------------------------------------------",
            {.fg = kLightRed, .row = 2, .col = 1});
  for (int slot = 1; slot <= 30; ++slot) {
    // Both halves use the same rows: slots 1 to 15 go to rows 4 to 18, and slot 16 starts at row 4
    // again.
    DoorPrint(ItemLine(slot), {.fg = kYellow, .row = (slot - 1) % 15 + 4, .col = 1});
    if (slot == 15) {
      DoorPauseOrExit();
      if (CallerLost()) LostCaller();
      if (Upper(Door().DoorKey) == "E") return Next::kEntry;
      // The first half has to be wiped before the second is printed over it; rows 1 and 2 keep the
      // headings.
      for (int row = 3; row <= 22; ++row) DoorClearEol(row, 1, 0);
    }
  }
  DoorPause();
  if (CallerLost()) LostCaller();
  return Next::kEntry;
}

Next Help() {
  DoorShowFile("brindlox.hlp", 1, 1);
  if (CallerLost()) LostCaller();
  return Next::kEntry;
}

Next ColourSwitch() {
  // -1 and 0 are the two modes that the screens test when they choose between the "vorn" and
  // "vorna" files. The menu is drawn again to show the change.
  Door().ColourMode = Door().ColourMode == 0 ? -1 : 0;
  return Next::kDisplay;
}

Next Restart() {
  DoorPrint("Are you sure? [`Y` or ^N^]",
            {.row = 22, .col = 1, .centre = true, .colourCodes = true});
  // Any key but "Y" counts as no. The menu is still on the screen, so only the question on row 22
  // is cleared.
  if (ReadMenuKey() != "Y") {
    DoorClearEol(22, 1, 0);
    return Next::kKeyLoop;
  }
  // Only a mark in the player record; nothing is reset here. The player is then told to come back
  // tomorrow and the session goes into the quit sequence.
  Game().Player.Tally[1] = "STARTOVER";
  DoorClearEol(22, 1, 0);
  DoorPrint("You may play again tomorrow!",
            {.row = 22, .col = 1, .centre = true, .colourCodes = true});
  DoorPause();
  if (CallerLost()) LostCaller();
  QuitSequence();
}

// No value is returned because QuitSequence does not come back.
Next Quit() { QuitSequence(); }

// Asks again until the answer is "A" or "T". A lost caller is tested first, or the loop would go
// on asking with nobody there.
Next View() {
  for (;;) {
    DoorInput({.timeout = 240,
               .autoEnter = true,
               .prompt = "View [`T`]op Ten or [`A`]ll Players?",
               .row = 22,
               .col = 24});
    if (CallerLost()) LostCaller();
    if (Upper(Door().DoorKey) == "A") {
      CallSubScreen([] {
        std::string command = "VIEWALL";
        EXTRA(command, 0, "", static_cast<double>(Game().RecordNumber));
      });
      return Next::kEntry;
    }
    if (Upper(Door().DoorKey) != "T") continue;
    CallSubScreen([] { ShowTopTen(); });
    if (CallerLost()) LostCaller();
    return Next::kEntry;
  }
}

// Returns kDisplay, so the menu is drawn again with fresh worth and bonuses while Tally[6] stays
// as it is. The record number passes through a Single, which holds whole numbers exactly up to
// 16,777,216.
Next Equip() {
  CallSubScreen([] {
    Single record = static_cast<Single>(Game().RecordNumber);
    EQUIP(record);
  });
  return Next::kDisplay;
}

Next Exchange() {
  CallSubScreen([] {
    Single record = static_cast<Single>(Game().RecordNumber);
    EXCHANGE(record, Game().Settings.MaxShares);
  });
  return Next::kDisplay;
}

// Refused before the screen changes, so the key loop can go on with the menu as it stands. This
// only tests the attacks left and does not count one off.
Next Attack() {
  if (Game().Player.AttacksLeft <= 0) {
    Row22Message("You have used all your attacks for today!!");
    return Next::kKeyLoop;
  }
  CallSubScreen([] {
    GameSession& g = Game();
    Single record = static_cast<Single>(g.RecordNumber);
    ATTACK(record, g.MessageFileName, g.Settings.MaxHelpers, g.Settings.LockOutAfter);
  });
  return Next::kDisplay;
}

// GRABAGE changes its own copy of the record and writes that to the file. Game().Player must match
// the file again before the menu is drawn, because RefreshMenuValues begins by writing it out.
Next Scrounge() {
  CallSubScreen([] { GRABAGE(static_cast<Single>(Game().RecordNumber)); });
  return Next::kDisplay;
}

Next Message() {
  CallSubScreen([] {
    GameSession& g = Game();
    Single record = static_cast<Single>(g.RecordNumber);
    MESSAGE(record, g.MessageFileName);
  });
  return Next::kDisplay;
}

// The handler's result decides what follows: kKeyLoop reads another key on the same screen, while
// kDisplay and kEntry have the menu drawn again.
struct KeyHandler {
  char key;
  Next (*handle)();
};

// Keys handled by the main module; every other key is read again.
constexpr KeyHandler kKeys[] = {
    {'L', ListItems}, {'H', Help}, {'C', ColourSwitch}, {'R', Restart},
    {'Q', Quit},      {'V', View},
    {'W', BankScreen}, {'F', HelpersScreen}, {'B', LevelsScreen}, {'D', DumpItems},
    {'E', Equip},      {'J', Exchange},
    {'G', Scrounge},   {'S', SellItems},
    {'A', Attack},
    {'M', Message},
};

// Returns only when the menu must be redrawn. The length test keeps key[0] from being read from an
// empty key, and a key without an entry in the table is passed over.
Next KeyLoop() {
  for (;;) {
    std::string key = ReadMenuKey();
    if (key.size() != 1) continue;
    for (const KeyHandler& k : kKeys) {
      if (k.key != key[0]) continue;
      Next next = k.handle();
      if (next != Next::kKeyLoop) return next;
      break;
    }
  }
}

}  // namespace

// The player is written first because VALUE takes its bonuses through the player file, and an
// unsaved change would be missed. The variables must stand in the same order in the call and in
// BookBonuses.
void RefreshMenuValues() {
  GameSession& g = Game();
  WritePlayer();
  Single bargain, charisma, kismet, pilfer, scrounge, weapon;
  VALUE(bargain, charisma, kismet, pilfer, scrounge, weapon, static_cast<Single>(g.RecordNumber),
        g.Players);
  g.Bonuses = BookBonuses{bargain, charisma, kismet, pilfer, scrounge, weapon};
  // Both rounded down straight from the floating-point product, with no CURRENCY step between.
  const double stock = g.SharePrice.ToDouble() * TallyValue(g.Player, 3);
  // With 3 shares at 12.75 and 10.80 in cash, the stock shows as 38 and the net worth as 49, from
  // 49.05. Adding the cash to the rounded 38 would give 48.
  g.StockWorth = Currency::FromDouble(Int(stock));
  g.NetWorth = Currency::FromDouble(Int(stock + g.Player.Cash.ToDouble()));
  g.ItemsHeld = ItemCount(g.Player);
}

// The way in that sets Tally[6] to "0" before the first display; MenuDisplay called directly
// leaves it alone.
void MenuEntry() {
  Game().Player.Tally[6] = "0";
  MenuDisplay();
}

// Runs without end: the session is left from inside a handler, as through QuitSequence, not by
// returning from here.
void MenuDisplay() {
  ErrorLocation() = kMainMenuLocation;
  for (;;) {
    DrawMenu();
    // Both results lead to a redraw; kEntry also sets Tally[6] back to "0", as MenuEntry does, and
    // kDisplay keeps its value.
    if (KeyLoop() == Next::kEntry) Game().Player.Tally[6] = "0";
  }
}

// The search for helpers (menu key F): each search rolls against the player's charisma; a helper
// found brings three scrounges at once and more every day.
#include <string>

#include "data/player_file.h"
#include "data/values.h"
#include "door/door.h"
#include "game/draws.h"
#include "game/main_module.h"
#include "game/session_state.h"
#include "platform/rnd.h"

namespace {

// Covers only the day of the find; FirstEntryOfDay grants 3 * Helpers + 10 with its own literal 3,
// so both must change together.
constexpr int kScroungesPerHelper = 3;

double SearchesLeft() {
  const GameSession& g = Game();
  return Int(static_cast<double>(g.Settings.HelperSearchesPerDay) - g.Player.HelperSearches);
}

void PrintValue(int row, const std::string& text) {
  DoorPrint(text, {.fg = kYellow, .bg = kRed, .row = row, .col = 43});
}

// The four blanks go first so that a shorter number leaves no digit of a longer one behind.
void Reprint(int row, const std::string& text) {
  PrintValue(row, "    ");
  PrintValue(row, text);
}

void Centred(int row, const std::string& text) {
  DoorPrint(text, {.row = row, .col = 1, .centre = true, .colourCodes = true});
}

void Pause() {
  DoorPause();
  if (CallerLost()) LostCaller();
}

// One search with the L key, the limits checked first.
void LookForHelper() {
  GameSession& g = Game();
  PlayerRecord& p = g.Player;
  // Both limits are tested again at each L, since searches made on this screen raise the counts
  // after HelpersScreen let the player in.
  if (p.HelperSearches >= g.Settings.HelperSearchesPerDay) {
    Row22Message("You have used all your searches for today!!");
    return;
  }
  if (p.Helpers >= g.Settings.MaxHelpers) {
    Row22Message("You already have the maximum number of workers!!");
    return;
  }
  const double r = IntDraw(RND(), 30, 1);
  const double charisma = static_cast<double>(static_cast<Single>(p.Charisma) + g.Bonuses.Charisma);
  // Counted before the outcome is known, so a find uses up a search just as a failure does.
  p.HelperSearches = LongSum(p.HelperSearches, 1);
  // A draw equal to the charisma, bonus included, still succeeds: with 12 in all, 12 finds a
  // helper and 13 does not.
  if (r > charisma) {
    Centred(20, "Your `CHARISMA` was not good enough!");
    Centred(21, "You lost one turn searching.");
    Reprint(5, FieldNum(SearchesLeft()));
    WritePlayer();
    Pause();
    DoorClearEol(20, 1, 0);
    DoorClearEol(21, 1, 0);
    return;
  }
  p.ScroungesToday = p.ScroungesToday + Currency::Whole(kScroungesPerHelper);
  p.Helpers = LongSum(p.Helpers, 1);
  Reprint(3, FieldNum(p.Helpers));
  Reprint(5, FieldNum(SearchesLeft()));
  Centred(20, "You find `one` worker and gain `three` scrounges!");
  // Does not return for a lost caller; LostCaller then writes the buffer itself while HookSaves is
  // kBuffer, so the find is kept.
  Pause();
  DoorClearEol(20, 1, 0);
  WritePlayer();
}

}  // namespace

MenuNext HelpersScreen() {
  GameSession& g = Game();
  const PlayerRecord& p = g.Player;
  // Tested before the screen is cleared: a refusal touches only row 22 and can return to the key
  // loop, while M must have the menu drawn again.
  if (p.HelperSearches >= g.Settings.HelperSearchesPerDay) {
    Row22Message("You have used all your searches for today!!");
    return MenuNext::kKeyLoop;
  }
  if (p.Helpers >= g.Settings.MaxHelpers) {
    Row22Message("You already have the maximum amount of workers!!");
    return MenuNext::kKeyLoop;
  }
  DoorCls(0);
  DoorShowFile(Door().ColourMode == -1 ? "vorn.008" : "vorna.008", 0, 1);
  PrintValue(3, FieldNum(p.Helpers));
  PrintValue(4, FieldNumSingle(g.Settings.HelperSearchesPerDay));
  PrintValue(5, FieldNum(SearchesLeft()));
  PrintValue(6, FieldNumSingle(g.Settings.MaxHelpers));
  for (;;) {
    const std::string key = ReadMenuKey();
    if (key == "M") return MenuNext::kEntry;
    if (key == "L") LookForHelper();
  }
}

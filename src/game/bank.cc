// The bank of scrounges (menu key W): unused scrounges are deposited for later days and taken out
// again; also the row-22 message the main module's screens share.
#include <string>

#include "data/player_file.h"
#include "data/values.h"
#include "door/door.h"
#include "game/main_module.h"
#include "game/session_state.h"

namespace {

std::string BankScreenName() { return Door().ColourMode == -1 ? "vorn.017" : "vorna.017"; }

void PrintValue(int row, const std::string& text) {
  DoorPrint(text, {.bg = kRed, .row = row, .col = 41, .colourCodes = true});
}

void ReprintBankedAndToday(Currency banked) {
  const PlayerRecord& p = Game().Player;
  PrintValue(7, "      ");
  PrintValue(7, FieldNum(banked));
  PrintValue(9, "      ");
  PrintValue(9, FieldNum(p.ScroungesToday));
}

// The amount typed at row 17, read as CURRENCY like the bank itself (0.1 + 0.2 is 0.3 there);
// a lost caller ends the session here.
Currency AskAmount(const char* prompt) {
  DoorInput({.maxLen = 4, .timeout = 240, .prompt = prompt, .row = 17, .col = 23, .echo = true});
  if (CallerLost()) LostCaller();
  return ValCurrency(Door().DoorKey);
}

void Withdraw(Currency& banked) {
  PlayerRecord& p = Game().Player;
  const Currency n = AskAmount("Withdraw how many? ");
  if (n.raw > 0 && n <= banked) {
    banked -= n;
    SetTally(p, 5, banked);
    p.ScroungesToday += n;
    WritePlayer();
    ReprintBankedAndToday(banked);
  }
  DoorClearEol(17, 1, 0);
}

void Deposit(Currency& banked) {
  PlayerRecord& p = Game().Player;
  const Currency n = AskAmount("Deposit how many? ");
  if (n.raw > 0 && n <= p.ScroungesToday && banked + n <= Game().MaxBanked) {
    p.ScroungesToday -= n;
    banked += n;
    SetTally(p, 5, banked);
    WritePlayer();
    ReprintBankedAndToday(banked);
  }
  DoorClearEol(17, 1, 0);
}

}  // namespace

void Row22Message(const std::string& text) {
  DoorPrint(text, {.row = 22, .col = 1, .centre = true, .colourCodes = true});
  DoorDelay(1);
  DoorClearEol(22, 1, 0);
}

MenuNext BankScreen() {
  GameSession& g = Game();
  Currency banked = ValCurrency(g.Player.Tally[5]);
  DoorCls(0);
  DoorShowFile(BankScreenName(), 0, 1);
  PrintValue(7, FieldNum(banked));
  PrintValue(8, FieldNum(g.MaxBanked));
  PrintValue(9, FieldNum(g.Player.ScroungesToday));
  for (;;) {
    const std::string key = ReadMenuKey();
    if (key == "M") return MenuNext::kDisplay;
    if (key == "W" && banked.raw != 0) Withdraw(banked);
    if (key == "D" && g.Player.ScroungesToday.raw != 0) Deposit(banked);
  }
}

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

// Only these two rows can change during a visit; the limit on row 8 stays as BankScreen drew it.
// Each figure is blanked first, so going from 1000 to 950 leaves no stray digit.
void ReprintBankedAndToday(double banked) {
  const PlayerRecord& p = Game().Player;
  PrintValue(7, "      ");
  PrintValue(7, FieldNum(banked));
  PrintValue(9, "      ");
  PrintValue(9, FieldNum(p.ScroungesToday));
}

// The amount typed at row 17; a lost caller ends the session here.
double AskAmount(const char* prompt) {
  DoorInput({.maxLen = 4, .timeout = 240, .prompt = prompt, .row = 17, .col = 23, .echo = true});
  if (CallerLost()) LostCaller();
  return Val(Door().DoorKey);
}

// Takes the amount whole or not at all: anything outside 1 to the balance just clears the prompt.
// With 50 banked and 10 for today, withdrawing 20 leaves 30 and 30. The reference keeps the
// running balance of BankScreen in step with Tally 5.
void Withdraw(double& banked) {
  PlayerRecord& p = Game().Player;
  const double n = AskAmount("Withdraw how many? ");
  if (n > 0 && n <= banked) {
    banked -= n;
    SetTally(p, 5, banked);
    p.ScroungesToday = Currency::FromDouble(p.ScroungesToday.ToDouble() + n);
    // Both sides of the move are in the record before this single write, so the file does not get
    // one without the other.
    WritePlayer();
    ReprintBankedAndToday(banked);
  }
  DoorClearEol(17, 1, 0);
}

void Deposit(double& banked) {
  PlayerRecord& p = Game().Player;
  const double n = AskAmount("Deposit how many? ");
  // A deposit that would pass the limit is refused, not cut down: with 80 banked and a limit of
  // 100, 30 is turned away although 20 would fit.
  if (n > 0 && n <= p.ScroungesToday.ToDouble() && banked + n <= Game().MaxBanked.ToDouble()) {
    p.ScroungesToday = Currency::FromDouble(p.ScroungesToday.ToDouble() - n);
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

// The balance is read from Tally 5 once; after that Withdraw and Deposit keep this copy and the
// record equal.
MenuNext BankScreen() {
  GameSession& g = Game();
  double banked = TallyValue(g.Player, 5);
  DoorCls(0);
  DoorShowFile(BankScreenName(), 0, 1);
  PrintValue(7, FieldNum(banked));
  PrintValue(8, FieldNum(g.MaxBanked));
  PrintValue(9, FieldNum(g.Player.ScroungesToday));
  for (;;) {
    const std::string key = ReadMenuKey();
    if (key == "M") return MenuNext::kDisplay;
    // W and D do nothing, not even prompt, when there is nothing to move.
    if (key == "W" && banked != 0) Withdraw(banked);
    if (key == "D" && g.Player.ScroungesToday.raw != 0) Deposit(banked);
  }
}

// EXCHANGE: the stock exchange. Shares are bought and sold at the price of vorntot.old, read once
// per visit, up to the holding limit; the price history vorntot.hst can be viewed.
#include "game/exchange.h"

#include <string>

#include "data/player_file.h"
#include "data/state_files.h"
#include "door/door.h"
#include "game/key_read.h"
#include "game/module_error.h"
#include "game/session_state.h"
#include "platform/runtime_error.h"

namespace {

// EXCHANGE's own record buffer and the visit's price.
struct ExchangeState {
  int64_t record = 0;
  bool loaded = false;  // the record has been read, so the error end may write it
  PlayerRecord player;
  Currency price;
  Currency maxShares;
};

void Write(ExchangeState& s) { Players().Write(s.record, s.player); }

double SharesHeld(const ExchangeState& s) { return TallyValue(s.player, 3); }

void DrawPanel(const ExchangeState& s, bool blankFirst) {
  const double held = SharesHeld(s);
  const double value = Int(s.price.ToDouble() * held);
  const double worth = Int(s.price.ToDouble() * held + s.player.Cash.ToDouble());
  const std::string rows[] = {FormatMoney(s.player.Cash), FormatMoney(value), FormatMoney(worth),
                              FormatShares(held)};
  for (int i = 0; i < 4; ++i) {
    if (blankFirst)
      DoorPrint(std::string(19, ' '), {.fg = kYellow, .bg = kRed, .row = 7 + i, .col = 39});
    DoorPrint(rows[i], {.fg = kYellow, .bg = kRed, .row = 7 + i, .col = 39});
  }
}

void DrawScreen(const ExchangeState& s) {
  DoorCls(0);
  DoorShowFile(Door().ColourMode == -1 ? "vorn.021" : "vorna.021", 0, 1);
  DoorPrint("Maximum Shares: `" + FormatShares(s.maxShares.ToDouble()) + "`",
            {.row = 3, .col = 1, .centre = true, .colourCodes = true});
  DoorPrint("Current Buy/Sell Price: " + FormatMoney(s.price),
            {.row = 4, .col = 1, .centre = true});
  DrawPanel(s, false);
}

[[noreturn]] void LeaveOnTimeOut(ExchangeState& s) {
  s.player.Node = "999";
  Write(s);
  Game().Players.Close();
  DoorExit("N");
}

// The quantity typed at row 20, taken in whole shares: a fraction would be paid for (or paid out)
// in full while the holding keeps only whole shares.
double AskQuantity(ExchangeState& s, const std::string& prompt) {
  DoorInput({.maxLen = 9, .timeout = 240, .prompt = prompt, .row = 20, .col = 20, .echo = true});
  if (Door().DoorKey == "-1") LeaveOnTimeOut(s);
  return Int(Val(Door().DoorKey));
}

void Buy(ExchangeState& s) {
  // At a price of 0 or below nothing can be bought.
  const double affordable =
      s.price.raw > 0 ? Int(s.player.Cash.ToDouble() / s.price.ToDouble()) : 0;
  const double quantity =
      AskQuantity(s, "Buy how many MAX: `" + FieldNum(affordable) + "` ? ");
  const double held = SharesHeld(s);
  if (held + quantity > s.maxShares.ToDouble() || quantity <= 0 || quantity > affordable) return;
  const double cost = Int(quantity * s.price.ToDouble());
  s.player.Cash = Currency::FromDouble(Int(s.player.Cash.ToDouble() - cost));
  SetTally(s.player, 3, Int(held + quantity));
  Write(s);
  DrawPanel(s, true);
}

void Sell(ExchangeState& s) {
  const double quantity =
      AskQuantity(s, "Sell how many MAX: `" + Trim(s.player.Tally[3]) + "` ? ");
  const double held = SharesHeld(s);
  if (quantity < 0 || quantity > held) return;
  const double proceeds = Int(quantity * s.price.ToDouble());
  s.player.Cash = Currency::FromDouble(Int(s.player.Cash.ToDouble() + proceeds));
  SetTally(s.player, 3, Int(held - quantity));
  Write(s);
  DrawPanel(s, true);
}

void Run(ExchangeState& s) {
  s.player = Players().Read(s.record);
  s.loaded = true;
  s.price = ReadSharePrice();
  DrawScreen(s);
  for (;;) {
    for (int row = 20; row <= 22; ++row) DoorClearEol(row, 1, 0);
    DoorInput(kStandardKeyRead);
    if (Door().DoorKey == "-1") LeaveOnTimeOut(s);
    const std::string key = Upper(Door().DoorKey);
    if (key == "B") {
      Buy(s);
    } else if (key == "S") {
      Sell(s);
    } else if (key == "V") {
      DoorCls(0);
      DoorShowFile(kStockHistoryFileName, 1, 1);
      if (Door().DoorKey == "-1") LeaveOnTimeOut(s);
      DrawScreen(s);
    } else if (key == "M") {
      Write(s);
      return;
    }
  }
}

}  // namespace

void EXCHANGE(Single& recordNumber, Currency& maxShares) {
  ExchangeState s;
  s.record = static_cast<int64_t>(recordNumber);
  s.maxShares = maxShares;
  try {
    Run(s);
  } catch (const RuntimeError& e) {
    ModuleErrorTrap(e, kExchangeLocation, s.record, s.loaded ? &s.player : nullptr);
  }
}

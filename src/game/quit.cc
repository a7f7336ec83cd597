// The quit sequence: the score file rewritten, the offers to conceal the goods and to prime the
// weapon for the night, the record saved offline, then the end of the session.
#include <cmath>
#include <string>

#include "data/player_file.h"
#include "data/settings.h"
#include "data/values.h"
#include "door/door.h"
#include "game/main_module.h"
#include "game/session_state.h"
#include "messages/bulletin.h"

namespace {

// 0.1 as BASIC holds it in a 32-bit float (slightly above a tenth).
const double kConcealRate = static_cast<double>(0.1f);

std::string Screen(std::string_view number) {
  return std::string(Door().ColourMode == -1 ? "vorn." : "vorna.") + std::string(number);
}

void PauseOrLost() {
  DoorPause();
  if (CallerLost()) LostCaller();
}

// An offer that cannot be afforded shows its screen and a pause; one that can shows the price
// and waits for Y or N. True when the player paid.
bool Offer(Currency cost, std::string_view tooDear, std::string_view offer, int row, int col) {
  PlayerRecord& p = Game().Player;
  if (cost > p.Cash) {
    DoorCls(0);
    DoorShowFile(Screen(tooDear), 0, 1);
    PauseOrLost();
    return false;
  }
  DoorShowFile(Screen(offer), 0, 1);
  DoorPrint(FormatMoney(cost), {.fg = kYellow, .row = row, .col = col});
  for (;;) {
    std::string key = ReadMenuKey();
    if (key == "N") return false;
    if (key != "Y") continue;
    p.Cash = Currency::FromDouble(Int((p.Cash - cost).ToDouble()));
    return true;
  }
}

void ConcealOffer() {
  PlayerRecord& p = Game().Player;
  Currency total;
  for (int i = 1; i <= 30; ++i) total += p.ItemValue[i];
  // The cost is raised to at least 1 before it is compared with the cash, so a player with no
  // cash is never offered a concealment it cannot pay for.
  Currency cost = ConcealCost(total);
  if (total.raw > 0 && cost < Currency::Whole(1)) cost = Currency::Whole(1);
  // With nothing of value there is no offer, but a cash below the cost still shows the
  // too-dear screen.
  if (total.raw <= 0 && cost <= p.Cash) return;
  if (Offer(cost, "022", "020", 9, 36)) p.Tally[2] = "CONCEAL";
}

void PrimeOffer() {
  PlayerRecord& p = Game().Player;
  DoorCls(0);
  Currency cost = PrimeCost(TallyValue(p, 10));
  if (cost.raw == 0) return;
  if (Offer(cost, "025", "024", 13, 58)) p.Tally[6] = "PRIME";
}

}  // namespace

Currency ConcealCost(Currency total) {
  return Currency::FromDouble(Int(total.ToDouble() * kConcealRate));
}

Currency PrimeCost(double weaponLevel) {
  static constexpr int kCost[11] = {0, 50, 100, 150, 230, 500, 1000, 1500, 2000, 2500, 3000};
  // Levels outside 1 to 10 (only the sysop's editor can store one) have no priming.
  if (weaponLevel < 1 || weaponLevel > 10 || weaponLevel != std::floor(weaponLevel)) return {};
  return Currency::Whole(kCost[static_cast<int>(weaponLevel)]);
}

void QuitSequence() {
  GameSession& g = Game();
  ErrorLocation() = kQuitLocation;
  DoorCls(0);
  // The score file is written back as it stands now: another node may have run the maintenance
  // or the monthly reset since this session read it.
  UpdateScoreFile([](ScoreFile&) {});
  ConcealOffer();
  PrimeOffer();
  DoorCls(0);
  g.Player.LastPlayed = TodayText();
  g.Player.Node = "999";
  WritePlayer();
  g.Players.Close();
  g.HookSaves = SaveFrom::kNothing;
  EndOfSession(g.Player, g.NetWorth, g.UserName);
}

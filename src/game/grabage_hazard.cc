// GRABAGE's hazards after a search: helpers walking off, the accidents that equipment prevents,
// and the doctor's bill paid from cash or, failing that, from shares.
#include <array>
#include <string>

#include "data/player_file.h"
#include "data/values.h"
#include "door/door.h"
#include "game/draws.h"
#include "game/grabage.h"
#include "game/grabage_visit.h"
#include "messages/bulletin.h"

namespace {

struct Accident {
  const char* hazard;
  int tally;  // the protecting equipment's level
  const char* saved;
};
constexpr std::array<Accident, 4> kAccidents = {{
    {"You sliced your hand on a piece of glass!", 7, "Your gloves saved you!"},
    {"You stepped on a nail!", 8, "Your boots saved you!"},
    {"You slip and hit your head on a tire rim!!", 9, "Your helmet saved you!"},
    {"A thug approaches with a shotgun!!", 10,
     "The attacker's weapon is smaller! You scare him off!!"},
}};

Currency AtLeastZero(double v) { return Currency::FromDouble(v < 0 ? 0 : v); }

void HelperScreen(const char* screen) {
  DoorCls(0);
  DoorShowFile(std::string(Door().ColourMode == -1 ? "vorn." : "vorna.") + screen, 0, 1);
}

void AfterHelpersLeave(ScroungeVisit& v) {
  WriteVisitRecord(v);
  ScroungePause(v);
  DrawScroungeScreen(v);
}

void AllHelpersLeave(ScroungeVisit& v) {
  PlayerRecord& p = v.player;
  HelperScreen("016");
  p.ScroungesToday =
      AtLeastZero(Int(p.ScroungesToday.ToDouble() - 3.0 * static_cast<double>(p.Helpers)));
  p.Helpers = 0;
  AfterHelpersLeave(v);
}

void OneHelperLeaves(ScroungeVisit& v) {
  PlayerRecord& p = v.player;
  HelperScreen("019");
  p.ScroungesToday = AtLeastZero(Int(p.ScroungesToday.ToDouble() - 3.0));
  if (p.Helpers > 0) p.Helpers -= 1;
  AfterHelpersLeave(v);
}

void DoctorVisit(ScroungeVisit& v, Currency worth) {
  PlayerRecord& p = v.player;
  const Currency bill = DoctorsBill(worth, DrawRnd());
  ScroungeMessage("A doctor's visit costs you `" + FormatMoney(bill) + "`!!", 20);
  if (PayDoctorsBill(p, bill, v.sharePrice)) {
    ScroungeMessage("You had to sell some }STOCK} to pay the bill!", 21);
  }
  // Written before the ranking is rebuilt, so the bulletins show the worth after the bill.
  WriteVisitRecord(v);
  BULLETIN();
  ReprintCash(v);
  WriteVisitRecord(v);
  ScroungePause(v);
  ClearMessageRows();
}

void AccidentStrikes(ScroungeVisit& v) {
  const Currency worth = PlayerWorth(v.player, v.sharePrice);
  const int m = DrawInt(4, 1);  // 1 to 4, the largest draw included
  const Accident& a = kAccidents[m - 1];
  const int g = DrawInt(10, 1);
  DoorPrint("WARNING!", {.fg = kLightRed,
                         .blink = true,
                         .beep = true,
                         .row = 18,
                         .col = 1,
                         .centre = true,
                         .colourCodes = true});
  DoorPrint(a.hazard, {.beep = true, .row = 19, .col = 1, .centre = true, .colourCodes = true});
  if (TallyValue(v.player, a.tally) >= g) {
    ScroungeMessage(a.saved, 20);
    ScroungePause(v);
    ClearMessageRows();
    return;
  }
  DoctorVisit(v, worth);
}

}  // namespace

void AfterSearchHazard(ScroungeVisit& v) {
  if (DrawInt(100, 1) < 95) return;
  DoorFlushInput(2);
  ClearMessageRows();
  const int k = DrawInt(100, 1);
  if (k >= 95) return AllHelpersLeave(v);
  if (k <= 5) return OneHelperLeaves(v);
  AccidentStrikes(v);
}

Currency DoctorsBill(Currency worth, float draw) {
  if (worth.raw <= 0) return Currency();
  // Half of one percent worked out in CURRENCY, where 0.01 is exact: worth / 200 to four places.
  const Currency base = Currency::FromRaw((worth + Currency::FromRaw(100)).raw / 200);
  return Currency::FromDouble(Int(static_cast<double>(draw) * base.ToDouble() + base.ToDouble()));
}

bool PayDoctorsBill(PlayerRecord& p, Currency bill, Currency sharePrice) {
  // A worth of 0 or less owes no bill at all: its debt is no shortfall to sell shares for.
  if (PlayerWorth(p, sharePrice).raw <= 0) return false;
  // A bill of 0 at a small worth runs the same steps: the cash still loses its fraction.
  bool soldShares = false;
  const double held = TallyValue(p, 3);
  if (Int((p.Cash - bill).ToDouble()) < 0 && held > 0) {
    const double shortfall = Int((bill - p.Cash).ToDouble());
    p.Cash = Currency();
    double sold = sharePrice.raw > 0 ? Int(shortfall / sharePrice.ToDouble()) : 0;
    if (sold > held) sold = held;
    SetTally(p, 3, held - sold);
    soldShares = true;
  }
  const double left = Int((p.Cash - bill).ToDouble());
  if (left >= 0) p.Cash = Currency::FromDouble(left);
  return soldShares;
}

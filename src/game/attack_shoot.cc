// The shooting action: the chance to hit, the hospital bill and a primed victim firing back.
#include <algorithm>

#include "data/player_file.h"
#include "door/door.h"
#include "game/attack.h"
#include "game/attack_visit.h"
#include "game/draws.h"
#include "messages/bulletin.h"
#include "platform/rnd.h"
#include "platform/screen_text.h"

namespace {

double WeaponLevel(const PlayerRecord& r) { return TallyValue(r, 10); }

// INT(RND x 100 + 1): 1 to 100.
double Draw100() { return IntDraw(RND(), 100, 1); }

// The target fires back when their weapon was primed at their last exit.
void FiringBack(double targetChance) {
  AttackVisit& v = Visit();
  // The target's record needs no write here: a hit wrote it under its lock, a miss left it as
  // the file holds it, and writing this copy again could undo another node's change.
  WriteOwn();
  if (Trim(v.Target.Tally[6]) == "PRIME") {
    DoorCls(0);
    Centre("`" + ScreenSafe(Trim(v.Target.Alias)) + "` has their weapon ^PRIMED^, look out!", 4, 1);
    Centre("They take a shot at you!", 5, 0);
    if (Draw100() <= targetChance) {
      Currency bill = HospitalBill(PlayerWorth(v.Own, v.SharePrice), RND());
      DoorDelay(1);
      Centre("They hit you for a }" + FormatMoney(bill) + "} hospital bill!", 7, 1);
      LineToTarget("You shot back and hit them for " + FormatMoney(bill) + " damage!");
      double sold = 0;
      if (PayBill(v.Own, bill, v.SharePrice, sold)) {
        Centre("You had to sell some }STOCK} to pay the bill!", 8, 1);
      }
      WriteOwn();
      BULLETIN();
      Pause();
    } else {
      DoorDelay(1);
      Centre("They `MISSED` you!", 7, 1);
      LineToTarget("You shot back and missed them!");
      WriteOwn();
      Pause();
    }
  }
  for (int row = 20; row <= 22; ++row) DoorClearEol(row, 1, 0);
}

}  // namespace

double ChanceToHit(double weaponLevel, Single weaponBonus) {
  return Int(weaponLevel * 7 + static_cast<double>(weaponBonus));
}

Currency HospitalBill(Currency worth, float rnd) {
  // A worth of 0 or less (cash in debt) owes nothing: a negative bill would hand out cash.
  if (worth.raw <= 0) return Currency{};
  // Half of one percent worked out in CURRENCY, where 0.01 is exact: worth / 200 to four places.
  const Currency base = Currency::FromRaw((worth + Currency::FromRaw(100)).raw / 200);
  return Currency::FromDouble(Int(static_cast<double>(rnd) * base.ToDouble() + base.ToDouble()));
}

bool PayBill(PlayerRecord& r, Currency bill, Currency sharePrice, double& sharesSold) {
  sharesSold = 0;
  // A worth of 0 or less owes no bill at all: its debt is no shortfall to sell shares for.
  if (PlayerWorth(r, sharePrice).raw <= 0) return false;
  bool shortfall = Int((r.Cash - bill).ToDouble()) < 0;
  if (shortfall) {
    double missing = Int((bill - r.Cash).ToDouble());
    r.Cash = Currency{};
    double held = TallyValue(r, 3);
    // With no share price the shares are worth nothing towards the bill: none are sold.
    if (sharePrice.raw > 0) sharesSold = Int(missing / sharePrice.ToDouble());
    sharesSold = std::clamp(sharesSold, 0.0, std::max(0.0, held));
    SetTally(r, 3, Int(held - sharesSold));
  }
  if (Int((r.Cash - bill).ToDouble()) >= 0) {
    r.Cash = Currency::FromDouble(Int((r.Cash - bill).ToDouble()));
  }
  return shortfall;
}

AttackNext Shoot() {
  AttackVisit& v = Visit();
  if (WeaponLevel(v.Own) <= 0) {
    Centre("You have no weapon to attack with!!", 22, 1);
    DoorDelay(3);
    DoorClearEol(22, 1, 0);
    return AttackNext::kKeyLoop;
  }
  double chance = ChanceToHit(WeaponLevel(v.Own), v.OwnBonus.Weapon);
  double targetChance = ChanceToHit(WeaponLevel(v.Target), v.TargetBonus.Weapon);
  Currency worth = PlayerWorth(v.Target, v.SharePrice);
  std::string alias = AliasOf(v.Target);
  if (worth.raw <= 0) {
    Centre(alias + " is already too bad off!", 20, 0);
    Pause();
    return AttackNext::kShortReturn;
  }
  Centre("You have a `" + FieldNum(chance) + "%` chance to hit `" + alias + "`", 20, 1);
  Centre("You take aim.....and fire!", 21, 0);
  DoorDelay(2);
  if (Draw100() <= chance) {
    Currency bill = HospitalBill(worth, RND());
    if (Door().ColourMode == -1) {
      DoorCls(0);
      DoorShowRaw("vorn.023", 0, 1);
      PrintAt("DAMAGE: }" + FormatMoney(bill) + "}", 7, 11, 1);
    } else {
      Centre("You hit him for }" + FormatMoney(bill) + "} hospital bill!", 22, 1);
    }
    bool shortfall = false;
    double sold = 0;
    --v.Own.AttacksLeft;
    {
      TargetLock lock;
      shortfall = PayBill(v.Target, bill, v.SharePrice, sold);
      WriteOwn();
      WriteTarget();
    }
    BULLETIN();
    std::vector<std::string> note = {NoteText(" shot you for " + FormatMoney(bill) + " damage")};
    if (shortfall) {
      note.push_back("You had to sell " + PrintForm(sold) + " shares of stock to pay the bill!");
    }
    NoteToTarget(note);
    Pause();
  } else {
    Centre("You ^MISSED^ him!", 22, 1);
    NoteToTarget({NoteText(" took a shot at YOU and missed")});
    --v.Own.AttacksLeft;
    WriteOwn();
    Pause();
  }
  FiringBack(targetChance);
  return AttackNext::kRedraw;
}

// ATTACK: the covert-actions screen (plant, spy, blackball, embezzle, coerce, steal, shoot) and
// the sums its actions rest on.
#pragma once
#include <string>

#include "data/values.h"

struct PlayerRecord;

// Error locations of the covert actions (KELVANE.ERR "in Line").
constexpr int kAttackLocation = 1100;        // entry, screen and key loop
constexpr int kAttackTargetLocation = 1110;  // choosing the target
constexpr int kAttackTalkLocation = 1120;    // spying, blackballing, coercing
constexpr int kAttackGoodsLocation = 1130;   // planting, stealing, embezzling
constexpr int kAttackShootLocation = 1140;   // shooting and firing back

// The screen: reads the own record `recordNumber` from the session's player file, runs the key
// loop until "M" and writes the record on the way out. `messageFileName` is not used.
void ATTACK(Single& recordNumber, std::string& messageFileName, Single& maxHelpers,
            Single& lockOutAfter);

// A roll of a stat: INT(rnd x stored value + book bonus), in SINGLE.
int AttackRoll(float rnd, int32_t stored, Single bonus);

// Coercion once n helpers have been talked round, with H of the attacker's own.
struct CoerceResult {
  enum Kind { kAllQuit, kSomeJoin, kAllJoin } kind;
  int32_t helpers;     // the attacker's helpers afterwards
  double scrounges;    // scrounges added for today (3 a helper who joins)
};
CoerceResult CoerceJoin(int32_t ownHelpers, double n, Single maxHelpers);

// Embezzling from a holding ts: the target keeps INT(ts - n), at least 0, where n is
// INT(ts x (rnd x 3 + 1) / 100), at least 1; the embezzler gains all the target lost (`amount`,
// a fraction of a share included, so that no share vanishes and none is made).
struct Embezzlement {
  double amount = 0, left = 0;
};
Embezzlement EmbezzleShares(double ts, float rnd);

// Chance to hit in percent: INT(weapon level x 7 + weapon bonus).
double ChanceToHit(double weaponLevel, Single weaponBonus);
// The hospital bill for a worth: base := worth x 0.01 / 2 as CURRENCY, INT(rnd x base + base).
Currency HospitalBill(Currency worth, float rnd);
// The hit player pays `bill`: from cash when it covers the bill, otherwise all cash goes and
// enough shares (rounded down, at most those held) to cover the rest; shares sold bring no cash.
// With a share price of 0 no shares are sold; a worth of 0 or less pays nothing and keeps its
// record. Returns true when the cash fell short.
bool PayBill(PlayerRecord& r, Currency bill, Currency sharePrice, double& sharesSold);

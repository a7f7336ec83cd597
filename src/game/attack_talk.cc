// The covert actions that work by talking: spying, blackballing at a store, coercing helpers.
#include <algorithm>

#include "data/player_file.h"
#include "door/door.h"
#include "game/attack.h"
#include "game/attack_visit.h"
#include "game/draws.h"
#include "game/main_module.h"
#include "platform/rnd.h"

namespace {

// Shared by Spy, Blackball and Coerce. A tie goes to the target, as tieWins is false. The target's
// side comes from the copy in Visit(), which is not read again here.
bool CharismaContest() {
  AttackVisit& v = Visit();
  return Contest(v.Own.Charisma, v.OwnBonus.Charisma, v.Target.Charisma, v.TargetBonus.Charisma,
                 false);
}

}  // namespace

AttackNext Spy() {
  AttackVisit& v = Visit();
  bool won = CharismaContest();
  // The attempt costs an attack whether won or lost, and it is stored before any pause.
  --v.Own.AttacksLeft;
  WriteOwn();
  if (!won) {
    Centre("You can't find anyone willing to talk to you!", 15, 0);
    Pause();
    return AttackNext::kShortReturn;
  }
  DoorCls(0);
  // Only a won contest leaves a note; after a failed attempt the target is told nothing.
  NoteToTarget({NoteText(" was checking up on you")});
  const PlayerRecord& t = v.Target;
  Centre("You find out the following info!", 1, 0);
  const std::string rows[] = {
      "                    Cash: `" + FormatMoney(t.Cash) + "`",
      "                 Helpers: `" + std::to_string(t.Helpers) + "`",
      "              Items Held: `" + std::to_string(ItemCount(t)) + "`",
      "            Stock Shares: `" + Trim(t.Tally[3]) + "`",
      "           Weapon Primed: `" + Trim(t.Tally[6]) + "`",
      "         Items Concealed: `" + Trim(t.Tally[2]) + "`",
      "        Banked Scrounges: `" + Trim(t.Tally[5]) + "`",
  };
  int row = 3;
  for (const std::string& text : rows) PrintAt(text, row++, 15, 1);
  Pause();
  return AttackNext::kRedraw;
}

AttackNext Blackball() {
  AttackVisit& v = Visit();
  const PlayerRecord& t = v.Target;
  double total = 0;
  for (int s = 1; s <= 20; ++s) total += t.BadBargains[s];
  // With LockOutAfter at 5 the limit is 5 x 20 = 100 bad bargains over the stores. Returning here
  // costs no attack, as AttacksLeft is lowered further down.
  if (total >= static_cast<double>(v.LockOutAfter) * 20) {
    Centre("They're locked out of all the stores! <G>", 15, 0);
    Pause();
    return AttackNext::kShortReturn;
  }
  DoorCls(0);
  if (Door().ColourMode == -1) {
    DoorShowFile("vorn.014", 0, 1);
  } else {
    DoorShowRaw("vorna.014", 0, 1);
  }
  for (int s = 1; s <= 20; ++s) {
    // A store one bad bargain short of closing blinks: with LockOutAfter at 5, a count of 4.
    const bool blink = t.BadBargains[s] == v.LockOutAfter - 1;
    DoorPrint(std::to_string(t.BadBargains[s]),
              {.fg = kLightCyan, .bg = kRed, .blink = blink, .row = s + 1, .col = 26});
  }
  // This pass has to follow the one above: the blanks after CLOSED! run on past column 26 and wipe
  // out the count printed there.
  for (int s = 1; s <= 20; ++s) {
    if (t.BadBargains[s] >= v.LockOutAfter) {
      DoorPrint("CLOSED!                 ", {.fg = kDarkGrey, .bg = kRed, .row = s + 1, .col = 6});
    }
  }
  DoorPrint("Pick the store number you wish to coerce", {.fg = kYellow, .row = 2, .col = 35});
  DoorPrint("against " + AliasOf(t), {.fg = kYellow, .row = 3, .col = 35});
  int store = 0;
  for (;;) {
    DoorInput({.maxLen = 2,
               .timeout = 240,
               .prompt = "Which store [`#`-`##`]? ",
               .row = 5,
               .col = 35,
               .echo = true});
    // Has to come before the number is read: a lost caller's "-1" would be refused as a store and
    // the question asked again without end.
    LeaveIfLost();
    double n = Val(Door().DoorKey);
    // The range also guards the index into BadBargains, whose stores are 1 to 20.
    if (n >= 1 && n <= 20) {
      store = static_cast<int>(n);
      break;
    }
    DoorClearEol(5, 35, 0);
  }
  bool won = CharismaContest();
  --v.Own.AttacksLeft;
  if (!won) {
    WriteOwn();
    PrintAt("They like " + AliasOf(t) + ", and won't do it!", 7, 35, 1);
    Pause();
    return AttackNext::kRedraw;
  }
  {
    // The lock reads the target again, so the 1 is added to the current count and not to the one
    // shown on the screen. The block ends before the note and the pause, since the lock must not
    // be held while the caller is awaited.
    TargetLock lock;
    v.Target.BadBargains[store] = LongSum(v.Target.BadBargains[store], 1);
    WriteTarget();
  }
  WriteOwn();
  NoteToTarget({NoteText(" blackballed you at store #" + PrintForm(store))});
  PrintAt("You pursuade them to not buy items!", 7, 35, 0);
  Pause();
  return AttackNext::kRedraw;
}

// Works out the result without changing any record. Each helper who joins brings 3 scrounges;
// those above the maximum quit. With a maximum of 10 and 5 coerced, holding 3 gives 8 helpers and
// 15 scrounges, while holding 8 gives 10 helpers and 3 x 2 = 6 scrounges.
CoerceResult CoerceJoin(int32_t ownHelpers, double n, Single maxHelpers) {
  const double max = static_cast<double>(maxHelpers);
  // Tested first because a holding above the maximum would otherwise be cut: 12 held with a
  // maximum of 10 would drop to 10 and give -6 scrounges.
  if (ownHelpers >= max) return {CoerceResult::kAllQuit, ownHelpers, 0};
  if (ownHelpers + n > max) {
    return {CoerceResult::kSomeJoin, ToLong(max), 3 * (max - ownHelpers)};
  }
  return {CoerceResult::kAllJoin, ToLong(ownHelpers + n), 3 * n};
}

AttackNext Coerce() {
  AttackVisit& v = Visit();
  // Unlike Blackball's early return, this one uses up an attack.
  if (v.Target.Helpers <= 0) {
    --v.Own.AttacksLeft;  // stored with the next write
    Centre(AliasOf(v.Target) + " has no helpers to coerce!", 15, 0);
    Pause();
    return AttackNext::kShortReturn;
  }
  bool won = CharismaContest();
  --v.Own.AttacksLeft;
  WriteOwn();
  if (!won) {
    Centre("They won't go with you!", 15, 0);
    Pause();
    return AttackNext::kShortReturn;
  }
  double n = 0;
  {
    TargetLock lock;
    // Drawn from the helpers the target holds now; another node may have taken some since.
    double helpers = v.Target.Helpers;
    // If the helpers have gone in the meantime, n stays 0, the target is not written and
    // CoerceJoin adds nothing.
    if (helpers > 0) {
      // Gives 1 up to all the helpers: with 3 helpers a draw of 0.5 makes 2.5, so 2.
      n = IntDraw(RND(), static_cast<float>(helpers), 1);
      // The cast to float can round a large count up (16777219 becomes 16777220), so the draw is
      // held to what the target has.
      n = std::min(n, helpers);
      // The target loses all n helpers, including those who will quit because the caller has no
      // room for them.
      v.Target.Helpers = ToLong(std::max(0.0, Int(helpers - n)));
      WriteTarget();
    }
  }
  NoteToTarget({NoteText(" coerced " + PrintForm(n) + " helpers")});
  CoerceResult r = CoerceJoin(v.Own.Helpers, n, v.MaxHelpers);
  switch (r.kind) {
    case CoerceResult::kAllQuit:
      Centre("You coerced {" + FieldNum(n) + "{ to quit!", 16, 1);
      break;
    case CoerceResult::kSomeJoin:
      Centre("You coerced some helpers join you and some to quit!", 16, 1);
      break;
    case CoerceResult::kAllJoin:
      Centre("You coerced some of the helpers to join you!", 16, 1);
      break;
  }
  // When all quit, the caller's record is unchanged since the write after the contest, so no
  // second write is needed.
  if (r.kind != CoerceResult::kAllQuit) {
    v.Own.Helpers = r.helpers;
    v.Own.ScroungesToday =
        Currency::FromDouble(Int(v.Own.ScroungesToday.ToDouble() + r.scrounges));
    WriteOwn();
  }
  Pause();
  return AttackNext::kShortReturn;
}

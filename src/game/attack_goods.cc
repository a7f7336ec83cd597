// The covert actions that move goods: planting an item, stealing one, embezzling shares.
#include <algorithm>

#include "data/player_file.h"
#include "door/door.h"
#include "game/attack.h"
#include "game/attack_visit.h"
#include "messages/bulletin.h"
#include "platform/rnd.h"

namespace {

std::string Field(std::string text, size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

// One line of the item list; `stealing` hides free slots and, for a concealing target, what
// the occupied ones hold.
std::string ItemLine(const PlayerRecord& r, int slot, bool stealing) {
  std::string line = Field(std::to_string(slot) + ".", 3) + "   ";
  bool empty = SlotEmpty(r, slot);
  // Concealment counts only while stealing, so a player planting sees their own goods in full. A
  // hidden slot keeps its number but shows no condition or value.
  bool hidden = stealing && !empty && TrimRight(r.Tally[2]) == "CONCEAL";
  std::string name = TrimRight(r.ItemName[slot]);
  if (stealing && empty) name.clear();
  if (hidden) name = "CONCEALED ITEM!";
  line += Field(name, 30);
  int32_t condition = hidden ? 0 : r.ItemCondition[slot];
  line += Field(condition == 0 ? "" : NumText(static_cast<double>(condition)), 10);
  line += std::string(11, ' ');
  if (!hidden && r.ItemValue[slot].raw != 0) line += FormatMoney(r.ItemValue[slot]);
  return line;
}

void ItemList(const PlayerRecord& r, bool stealing) {
  DoorCls(0);
  DoorPrint("       Item Name                    Condition           Value (est)",
            {.fg = kLightRed, .row = 1, .col = 1});
  DoorPrint("    -------------------------------------------------------------------",
            {.fg = kLightRed, .row = 2, .col = 1});
  for (int slot = 1; slot <= 30; ++slot) {
    // Slots 16-30 reuse the rows of the first page: slot 15 lands on row 18, slot 16 on row 4
    // again.
    DoorPrint(ItemLine(r, slot, stealing), {.fg = kYellow, .row = (slot - 1) % 15 + 4, .col = 1});
    if (slot == 15) {
      DoorPauseOrExit();
      LeaveIfLost();
      if (Upper(Door().DoorKey) == "E") return;
      // Starts at row 3 to keep the two heading lines.
      for (int row = 3; row <= 22; ++row) DoorClearEol(row, 1, 0);
    }
  }
  Pause();
}

// The list, then the slot prompt until an occupied slot of `r` is named.
int ChooseItem(const PlayerRecord& r, bool stealing) {
  ItemList(r, stealing);
  const char* prompt = stealing ? "What Item to Take [`#`-`##`] or [`V`]iew? "
                                : "What Item to Trade [`#`-`##`] or [`V`]iew? ";
  for (;;) {
    DoorClearEol(21, 1, 0);
    DoorInput({.maxLen = 2, .timeout = 240, .prompt = prompt, .row = 21, .col = 20, .echo = true});
    LeaveIfLost();
    if (Upper(Door().DoorKey) == "V") {
      ItemList(r, stealing);
      continue;
    }
    double n = Val(Door().DoorKey);
    // The range test guards the slot lookup; a number outside 1-30 or a free slot brings the
    // prompt back.
    if (n >= 1 && n <= 30 && !SlotEmpty(r, static_cast<int>(n))) return static_cast<int>(n);
  }
}

// Returns the lowest free slot, or 0 when all 30 are taken; slots count from 1, so 0 is never a
// real one.
int FirstFreeSlot(const PlayerRecord& r) {
  for (int slot = 1; slot <= 30; ++slot) {
    if (SlotEmpty(r, slot)) return slot;
  }
  return 0;
}

// Name, condition and value go together; the source slot becomes free.
void MoveItem(PlayerRecord& from, int fromSlot, PlayerRecord& to, int toSlot) {
  to.ItemName[toSlot] = from.ItemName[fromSlot];
  to.ItemCondition[toSlot] = from.ItemCondition[fromSlot];
  to.ItemValue[toSlot] = from.ItemValue[fromSlot];
  // Must come last, as it frees the slot the fields above are copied from.
  EmptySlot(from, fromSlot);
}

bool PilferContest(bool tieWins) {
  AttackVisit& v = Visit();
  return Contest(v.Own.Pilfer, v.OwnBonus.Pilfer, v.Target.Pilfer, v.TargetBonus.Pilfer, tieWins);
}

}  // namespace

AttackNext Plant() {
  AttackVisit& v = Visit();
  if (ItemCount(v.Target) == 30) {
    Centre(AliasOf(v.Target) + " has no free space!", 15, 0);
    Pause();
    return AttackNext::kShortReturn;
  }
  if (ItemCount(v.Own) == 0) {
    Centre("You have nothing to trade!", 15, 0);
    Pause();
    return AttackNext::kShortReturn;
  }
  // Counted only once both refusals above are past, and saved below before ChooseItem waits on the
  // keyboard, win or lose.
  --v.Own.AttacksLeft;
  // Pilfer is matched against the target's Kismet here, not their Pilfer as in Steal and Embezzle;
  // a tie loses.
  bool won = Contest(v.Own.Pilfer, v.OwnBonus.Pilfer, v.Target.Kismet, v.TargetBonus.Kismet, false);
  WriteOwn();
  if (!won) {
    Centre(AliasOf(v.Target) + " caught you trying to plant something!", 15, 0);
    Pause();
    return AttackNext::kShortReturn;
  }
  int slot = ChooseItem(v.Own, false);
  bool placed = false;
  {
    // Taken after the choice so that the record is not locked while the player thinks. Taking it
    // rereads the target, so the free slot is looked up in the current record, not the one checked
    // at the top.
    TargetLock lock;
    int free = FirstFreeSlot(v.Target);
    if (free != 0) {
      // Read before MoveItem, which empties the slot the name comes from.
      std::string item = Trim(v.Own.ItemName[slot]);
      MoveItem(v.Own, slot, v.Target, free);
      NoteToTarget({NoteText(" gave you a " + item)});
      WriteOwn();
      WriteTarget();
      placed = true;
    }
  }
  if (!placed) {
    // Filled up by another node while the item was being chosen: the item stays here.
    DoorClearEol(21, 1, 0);
    Centre(AliasOf(v.Target) + " has no free space!", 15, 0);
    Pause();
  }
  // The item list replaced the main screen, so it has to be drawn again.
  return AttackNext::kRedraw;
}

AttackNext Steal() {
  AttackVisit& v = Visit();
  if (ItemCount(v.Target) == 0) {
    --v.Own.AttacksLeft;  // stored with the next write
    Centre(AliasOf(v.Target) + " has no items to steal!", 15, 0);
    Pause();
    return AttackNext::kShortReturn;
  }
  if (ItemCount(v.Own) == 30) {
    Centre("You have no room left to hold any items!", 15, 0);
    Pause();
    return AttackNext::kShortReturn;
  }
  // A tie goes to the thief, unlike in Embezzle.
  bool won = PilferContest(true);
  --v.Own.AttacksLeft;
  WriteOwn();
  if (!won) {
    Centre("You were caught!", 15, 0);
    NoteToTarget({"You caught " + AliasOf(v.Own) + " trying to steal an item on " + TodayText()});
    Pause();
    return AttackNext::kShortReturn;
  }
  ReloadTarget();  // the list shows what the target holds now
  int slot = ChooseItem(v.Target, true);
  bool taken = false;
  {
    TargetLock lock;
    if (!SlotEmpty(v.Target, slot)) {
      std::string item = Trim(v.Target.ItemName[slot]);
      // FirstFreeSlot cannot give 0 here: a full own list was refused earlier and nothing has been
      // added to it since.
      MoveItem(v.Target, slot, v.Own, FirstFreeSlot(v.Own));
      NoteToTarget({NoteText(" stole a " + item)});
      WriteOwn();
      WriteTarget();
      taken = true;
    }
  }
  if (!taken) {
    // Taken by another node while the slot was being chosen.
    DoorClearEol(21, 1, 0);
    Centre(AliasOf(v.Target) + " has no items to steal!", 15, 0);
    Pause();
  }
  return AttackNext::kRedraw;
}

Embezzlement EmbezzleShares(double ts, float rnd) {
  float percent = rnd * 3.0f + 1.0f;
  const double n = std::max(1.0, Int(ts * static_cast<double>(percent) / 100.0));
  Embezzlement e;
  e.left = std::max(0.0, Int(ts - n));
  e.amount = std::max(0.0, ts - e.left);
  return e;
}

AttackNext Embezzle() {
  AttackVisit& v = Visit();
  double ts = TallyValue(v.Target, 3);
  if (ts <= 0) {
    --v.Own.AttacksLeft;  // stored with the next write
    Centre(AliasOf(v.Target) + " has no stocks to embezzle!", 15, 0);
    Pause();
    return AttackNext::kShortReturn;
  }
  bool won = PilferContest(false);
  --v.Own.AttacksLeft;
  if (!won) {
    WriteOwn();
    Centre("You were caught!", 15, 0);
    Pause();
    return AttackNext::kShortReturn;
  }
  double amount = 0;
  {
    TargetLock lock;
    // The holding as it is now: another node may have taken shares since the target was read.
    ts = std::max(0.0, TallyValue(v.Target, 3));
    const Embezzlement e = EmbezzleShares(ts, RND());
    amount = e.amount;
    SetTally(v.Target, 3, e.left);
    WriteTarget();
  }
  NoteToTarget({NoteText(" embezzled " + PrintForm(amount) + " shares of stock")});
  // All the target lost, a fraction of a share included: nothing vanishes on the way.
  SetTally(v.Own, 3, TallyValue(v.Own, 3) + amount);
  WriteOwn();
  BULLETIN();
  Centre("You embezzled `" + FieldNum(amount) + "` shares of stock!", 16, 1);
  Pause();
  return AttackNext::kShortReturn;
}

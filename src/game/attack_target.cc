// The covert actions' choice of a target: by full or partial alias, or the list of players.
#include "data/player_file.h"
#include "door/door.h"
#include "game/attack_visit.h"
#include "game/session_state.h"
#include "messages/message_file.h"
#include "platform/screen_text.h"

namespace {

// Every alias (the whole field) centred, twenty to a page.
void ListPlayers() {
  DoorCls(0);
  PlayerFile& f = Game().Players;
  int64_t count = f.Count();
  int row = 0;
  for (int64_t n = 1; n <= count; ++n) {
    PlayerRecord r = f.Read(n);
    DoorPrint(ScreenSafe(r.Alias), {.row = ++row, .col = 1, .centre = true});
    // A full page waits for a key, and E leaves the list at once, without the closing pause.
    if (row == 20) {
      DoorPauseOrExit();
      LeaveIfLost();
      if (Upper(Door().DoorKey) == "E") return;
      DoorCls(0);
      row = 0;
    }
  }
  // Holds the last page, which the redraw after the list would otherwise wipe at once.
  Pause();
}

// Asks about one candidate until Y or N.
bool IsThisTheOne(const PlayerRecord& r) {
  for (;;) {
    DoorClearEol(16, 1, 0);
    DoorInput({.timeout = 240,
               .echoFg = kBlack,
               .autoEnter = true,
               .prompt = "Is {" + AliasOf(r) + "{ who you want? [`Y`] or [`N`]",
               .promptFg = kWhite,
               .row = 16,
               .col = 5});
    // A lost caller's "-1" is neither Y nor N, so without this check the loop would never end.
    LeaveIfLost();
    std::string key = Upper(Door().DoorKey);
    if (key == "Y") return true;
    if (key == "N") return false;
  }
}

}  // namespace

bool SelectTarget(AttackNext& next) {
  AttackVisit& v = Visit();
  DoorClearEol(15, 1, 0);
  DoorInput({.maxLen = 20,
             .timeout = 240,
             .prompt = "Player `NAME`, partial name, [`L`]ist Players, or [`Q`]uit: ",
             .promptFg = kWhite,
             .row = 15,
             .col = 5,
             .echo = true});
  LeaveIfLost();
  std::string typed = Door().DoorKey;
  // Q and L on their own are commands, so neither letter alone can serve as a partial name.
  if (Upper(typed) == "Q") {
    DoorClearEol(15, 1, 0);
    next = AttackNext::kKeyLoop;
    return false;
  }
  if (Upper(typed) == "L") {
    ListPlayers();
    // The list has cleared the screen, so it must be drawn again; Q touched only row 15 and goes
    // straight back to the keys.
    next = AttackNext::kRedraw;
    return false;
  }
  // The search is upper-cased but the stored alias is compared as it is, so a match relies on
  // aliases being stored in upper case. An empty search matches every alias and offers the players
  // one by one.
  std::string search = Upper(Trim(typed));
  std::string own = AliasOf(v.Own);
  PlayerFile& f = Game().Players;
  int64_t count = f.Count();
  for (int64_t n = 1; n <= count; ++n) {
    // Each record read replaces Visit().Target, even one that is then passed over. After a false
    // return it may hold a player nobody chose, so use it only after true.
    v.Target = f.Read(n);
    std::string alias = AliasOf(v.Target);
    if (alias == own || v.Target.Alias.find(search) == std::string::npos) continue;
    // A refusal moves on to the next match: "AN" may offer DAN first and then ANNE.
    if (!IsThisTheOne(v.Target)) continue;
    // The number, bonuses and message file are set only once the player is confirmed, so that they
    // belong to the same record as Target.
    v.TargetNumber = n;
    v.TargetBonus = BookBonusesOf(v.Target);
    v.TargetMessageFile = MessageFileFor(n);
    DoorClearEol(15, 1, 0);
    DoorClearEol(16, 1, 0);
    return true;
  }
  // Reached both when no alias matched and when every match was refused.
  DoorClearEol(16, 1, 0);
  DoorPrint("No player found by that name!", {.row = 16, .col = 5, .colourCodes = true});
  Pause();
  next = AttackNext::kShortReturn;
  return false;
}

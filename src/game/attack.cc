// ATTACK: the covert-actions screen, its key loop, the visit's records and the exits.
#include "game/attack.h"

#include "data/player_file.h"
#include "data/state_files.h"
#include "door/door.h"
#include "game/attack_visit.h"
#include "game/draws.h"
#include "game/key_read.h"
#include "game/module_error.h"
#include "game/session_state.h"
#include "messages/message_file.h"
#include "platform/rnd.h"
#include "platform/runtime_error.h"
#include "platform/screen_text.h"

namespace {

// Besides drawing, this reads the own book bonuses afresh into OwnBonus, which the contests and
// the hit chance then use. A full redraw therefore brings them up to date, while ShortReturn keeps
// the earlier ones.
void DrawScreen() {
  AttackVisit& v = Visit();
  Single bargain, charisma, kismet, pilfer, scrounge, weapon;
  VALUE(bargain, charisma, kismet, pilfer, scrounge, weapon, static_cast<Single>(v.OwnNumber),
        Players());
  v.OwnBonus = BookBonuses{bargain, charisma, kismet, pilfer, scrounge, weapon};
  DoorCls(0);
  DoorShowFile(Door().ColourMode == -1 ? "vorn.013" : "vorna.013", 0, 1);
  DoorPrint(std::to_string(v.Own.AttacksLeft), {.fg = kYellow, .bg = kRed, .row = 13, .col = 39});
}

void ShortReturn() {
  for (int row = 15; row <= 22; ++row) DoorClearEol(row, 1, 0);
  // The blanks wipe the old count first: going from 10 to 9 without them would leave "90" on the
  // screen.
  DoorPrint("   ", {.fg = kYellow, .bg = kRed, .row = 13, .col = 39});
  DoorPrint(std::to_string(Visit().Own.AttacksLeft),
            {.fg = kYellow, .bg = kRed, .row = 13, .col = 39});
}

// kKeyLoop matches neither test, so the screen stays as the action left it.
void After(AttackNext next) {
  if (next == AttackNext::kShortReturn) ShortReturn();
  if (next == AttackNext::kRedraw) DrawScreen();
}

AttackNext RunAction(char key) {
  AttackVisit& v = Visit();
  // Location is set before each step because the handler in ATTACK reports whatever it holds when
  // an error is thrown.
  v.Location = kAttackTargetLocation;
  AttackNext next = AttackNext::kKeyLoop;
  if (!SelectTarget(next)) return next;
  // Only a target whose Node is "999" can be acted on, the value LeaveOnTimeOut stores in the own
  // record on leaving. Any other value ends the action with no attack spent.
  if (Trim(v.Target.Node) != "999") {
    Centre("You can't seem to find " + AliasOf(v.Target) + " at the brindlox!", 15, 0);
    Pause();
    return AttackNext::kShortReturn;
  }
  switch (key) {
    case 'T': v.Location = kAttackGoodsLocation; return Plant();
    case 'A': v.Location = kAttackTalkLocation; return Spy();
    case 'B': v.Location = kAttackTalkLocation; return Blackball();
    case 'E': v.Location = kAttackGoodsLocation; return Embezzle();
    case 'C': v.Location = kAttackTalkLocation; return Coerce();
    case 'S': v.Location = kAttackGoodsLocation; return Steal();
    // KeyLoop lets only the seven listed letters through, so this case is F.
    default: v.Location = kAttackShootLocation; return Shoot();
  }
}

void KeyLoop() {
  AttackVisit& v = Visit();
  for (;;) {
    v.Location = kAttackLocation;
    DoorInput(kStandardKeyRead);
    LeaveIfLost();
    std::string key = Upper(Door().DoorKey);
    // Tested before the attack count, so a player with none left can still leave. The write also
    // stores an attack that Steal or Embezzle deducted without writing.
    if (key == "M") {
      WriteOwn();
      return;
    }
    if (v.Own.AttacksLeft <= 0) {
      Centre("You have used all your attacks for today!!", 22, 1);
      DoorDelay(1);
      DoorClearEol(22, 1, 0);
      continue;
    }
    // The length test also turns away a longer key text that merely begins with a listed letter.
    if (key.size() != 1 || std::string_view("TABECSF").find(key[0]) == std::string_view::npos) {
      continue;
    }
    After(RunAction(key[0]));
  }
}

}  // namespace

AttackVisit& Visit() {
  static AttackVisit visit;
  return visit;
}

// Record numbers start at 1, so record 3 begins at 2 x kPlayerRecordSize. The target is read again
// once the lock is constructed, so changes build on the current record; anything altered in
// Visit().Target beforehand and not written is lost.
TargetLock::TargetLock()
    : lock_(Players().raw().fd(), (Visit().TargetNumber - 1) * kPlayerRecordSize,
            kPlayerRecordSize) {
  ReloadTarget();
}

void WriteOwn() { Players().Write(Visit().OwnNumber, Visit().Own); }
void WriteTarget() { Players().Write(Visit().TargetNumber, Visit().Target); }
void ReloadTarget() { Visit().Target = Players().Read(Visit().TargetNumber); }

// As shown and written in notes: an alias is typed from A-Z, so a control byte in one comes from
// an edited player file and is shown as a stand-in.
std::string AliasOf(const PlayerRecord& r) { return ScreenSafe(TrimRight(r.Alias)); }

void NoteToTarget(const std::vector<std::string>& lines) {
  AppendNote(Visit().TargetMessageFile, lines);
}
void LineToTarget(std::string_view line) { AppendNoteLine(Visit().TargetMessageFile, line); }

// The caller's text brings its own leading space: " stole a " plus the item follows the alias
// directly.
std::string NoteText(std::string_view what) {
  return AliasOf(Visit().Own) + std::string(what) + " on " + TodayText();
}

void Centre(std::string_view text, int row, bool codes) {
  DoorPrint(text, {.row = row, .col = 1, .centre = true, .colourCodes = codes});
}
void PrintAt(std::string_view text, int row, int col, bool codes) {
  DoorPrint(text, {.row = row, .col = col, .colourCodes = codes});
}

// May end the session instead of returning. The own record is written on that path but the
// target's is not, so target changes must be written before pausing.
void Pause() {
  DoorPause();
  LeaveIfLost();
}

void LeaveIfLost() {
  if (CallerLost()) LeaveOnTimeOut();
}

void LeaveOnTimeOut() {
  AttackVisit& v = Visit();
  v.Own.Node = "999";
  // The write has to come before the player file is closed below.
  WriteOwn();
  Game().HookSaves = SaveFrom::kNothing;  // saved here already
  Game().Players.Close();
  DoorExit("N");
}

int AttackRoll(float rnd, int32_t stored, Single bonus) {
  return IntDraw(rnd, static_cast<float>(stored), bonus);
}

// Each side rolls separately, the attacker first. On equal rolls, say 4 and 4, tieWins decides:
// Steal passes true and succeeds, Plant and Embezzle pass false and fail.
bool Contest(int32_t own, Single ownBonus, int32_t target, Single targetBonus, bool tieWins) {
  int attacker = AttackRoll(RND(), own, ownBonus);
  int defender = AttackRoll(RND(), target, targetBonus);
  return tieWins ? attacker >= defender : attacker > defender;
}

void ATTACK(Single& recordNumber, std::string& /*messageFileName*/, Single& maxHelpers,
            Single& lockOutAfter) {
  AttackVisit& v = Visit();
  // The visit object is static and outlives the call, so it is reset here to keep an earlier
  // visit's records and bonuses out of this one.
  v = AttackVisit{};
  v.Location = kAttackLocation;
  try {
    v.OwnNumber = static_cast<int64_t>(recordNumber);
    v.MaxHelpers = maxHelpers;
    v.LockOutAfter = lockOutAfter;
    v.Own = Players().Read(v.OwnNumber);
    v.SharePrice = ReadSharePrice();
    DrawScreen();
    KeyLoop();
  } catch (const RuntimeError& e) {
    int location = v.Location;
    // If reading the own record threw, Own is still as the reset left it; the alias test keeps
    // such a blank record from being saved over the player's.
    if (v.OwnNumber > 0 && !v.Own.Alias.empty()) SaveOfflineAfterError(v.OwnNumber, v.Own);
    Game().HookSaves = SaveFrom::kNothing;
    Game().Players.Close();
    DoorErrorTrap(e.number, location);
  }
}

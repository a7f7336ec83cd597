// What the covert-actions screen holds during one visit, and the steps its actions share: the
// own and target records, the notes, the short return, the redraw and the time-out exit.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/player_file.h"
#include "data/values.h"
#include "game/value.h"
#include "platform/lock.h"

struct AttackVisit {
  int64_t OwnNumber = 0;
  PlayerRecord Own;
  BookBonuses OwnBonus;
  int64_t TargetNumber = 0;
  PlayerRecord Target;
  BookBonuses TargetBonus;
  std::string TargetMessageFile;
  Currency SharePrice;
  Single MaxHelpers = 0, LockOutAfter = 0;
  int Location = 0;  // error location of the step running now
};
AttackVisit& Visit();

// What follows an action.
enum class AttackNext { kKeyLoop, kShortReturn, kRedraw };

// The target's record held for a change: its byte range of the player file locked, the record
// read again into Visit().Target, so a change made by another node in the meantime is kept.
// Never held while waiting for the caller.
class TargetLock {
 public:
  TargetLock();
 private:
  RecordLock lock_;
};

void WriteOwn();
void WriteTarget();  // inside a TargetLock
// Reads the target's record again (to show its current items).
void ReloadTarget();

// The alias with trailing blanks removed.
std::string AliasOf(const PlayerRecord& r);
// A note to the target: the separator line and `lines`; a line without separator.
void NoteToTarget(const std::vector<std::string>& lines);
void LineToTarget(std::string_view line);
// "<own alias> <what> on <date>".
std::string NoteText(std::string_view what);

// White on black, centred on `row`; `codes` interprets colour codes.
void Centre(std::string_view text, int row, bool codes);
void PrintAt(std::string_view text, int row, int col, bool codes);
// DoorPause; "-1" leaves.
void Pause();
// "-1" in DoorKey: Node "999", the own record written, files closed, DoorExit("N").
void LeaveIfLost();
[[noreturn]] void LeaveOnTimeOut();
// A contest: attacker's roll of (stored, bonus) against the defender's; `tieWins` for the thief.
bool Contest(int32_t own, Single ownBonus, int32_t target, Single targetBonus, bool tieWins);

// The actions; the target is chosen, read and not playing.
AttackNext Spy();
AttackNext Blackball();
AttackNext Coerce();
AttackNext Plant();
AttackNext Steal();
AttackNext Embezzle();
AttackNext Shoot();

// Target selection: true with Visit().Target set; false with what follows in `next`.
bool SelectTarget(AttackNext& next);

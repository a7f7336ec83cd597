// EXTRA's command dispatch and start-up's maintenance check with its lock between nodes.
#include "game/extra.h"

#include "data/settings.h"
#include "data/values.h"
#include "door/door.h"
#include "platform/lock.h"

void EXTRA(std::string& command, int month, const std::string& name, double recordNumber) {
  if (command == "CHECKNAME") {
    ExtraCheckName(command, name);
  } else if (command == "MAINT") {
    ExtraMaint();
  } else if (command == "MONTH") {
    ExtraMonth(month);
  } else if (command == "VIEWALL") {
    ExtraViewAll(recordNumber);
  }
}

bool NewMonthBegun(int m, double lastMonth) {
  return m > lastMonth || (lastMonth == 12 && m < 12);
}

bool MaintenanceIfDue(const std::string& monthlyReset) {
  const std::string today = TodayText();
  const int m = static_cast<int>(Val(today.substr(0, 2)));
  const bool resets = Upper(monthlyReset) == "Y";
  // Looked at first without the lock, so that the lines are shown before the wait for it:
  // nothing is written to the caller while a game lock is held. (Another node may run the
  // maintenance meanwhile; the lines were then shown for nothing.)
  ScoreFile score = ReadScoreFile();
  const bool daily = score.LastMaintDate != today;
  const bool monthly = resets && NewMonthBegun(m, score.LastMonth);
  if (!daily && !monthly) return false;
  if (daily) PrintMaintenanceBanner();
  if (monthly) {
    DoorPrint(" New Month.....%{Resetting{ Door ",
              {.bg = kBlue, .row = 7, .col = 1, .centre = true, .colourCodes = true});
  }
  DoorFlushOutput();
  GameLock lock(LockId::kMaintenance);
  // Another node may have run either while this one waited for the lock. The two are separate
  // steps: a crash between them leaves the day done and the month due, which the next start
  // finds here.
  score = ReadScoreFile();
  bool ran = false;
  if (score.LastMaintDate != today) {
    DailyMaintenance();
    ran = true;
  }
  if (resets && NewMonthBegun(m, score.LastMonth)) {
    ExtraMonth(m);
    ran = true;
  }
  return ran;
}

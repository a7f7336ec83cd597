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
  GameLock lock(LockId::kMaintenance);
  // Another node may have run it while this one waited for the lock.
  ScoreFile score = ReadScoreFile();
  const std::string today = TodayText();
  if (score.LastMaintDate == today) return false;
  std::string command = "MAINT";
  EXTRA(command);
  if (Upper(monthlyReset) != "Y") return true;
  int m = static_cast<int>(Val(today.substr(0, 2)));
  if (NewMonthBegun(m, score.LastMonth)) {
    DoorPrint(" New Month.....%{Resetting{ Door ",
              {.bg = kBlue, .row = 7, .col = 1, .centre = true, .colourCodes = true});
    command = "MONTH";
    EXTRA(command, m);
  }
  return true;
}

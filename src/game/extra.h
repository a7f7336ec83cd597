// EXTRA: the maintenance module — "MAINT" (the daily maintenance), "MONTH" (the monthly reset),
// "CHECKNAME" (the new player's alias check) and "VIEWALL" (the list of all players).
#pragma once
#include <string>

// command is set to "" by "CHECKNAME" when the name is good. `month` is used by "MONTH",
// `name` by "CHECKNAME", `recordNumber` by "VIEWALL".
void EXTRA(std::string& command, int month = 0, const std::string& name = "",
           double recordNumber = 0);

// "CHECKNAME" on its own (game/extra_checkname.cc): sets `command` to "" when `name` is good.
void ExtraCheckName(std::string& command, const std::string& name);

// Error location of the maintenance in KELVANE.ERR.
constexpr int kExtraLocation = 500;
// Error location of the list of all players in KELVANE.ERR.
constexpr int kExtraViewAllLocation = 820;

// "VIEWALL" on its own (game/extra_viewall.cc): the list of all players for the player of record
// `recordNumber`; a lost caller inside it saves that player offline and leaves the door.
void ExtraViewAll(double recordNumber);

// "MAINT" on its own (game/extra_maint.cc): the banner line, then the daily maintenance.
void ExtraMaint();
// The daily maintenance without the banner, under the maintenance lock, as one step: a crash at
// any instant leaves it undone (and undone at the next start) or done.
void DailyMaintenance();
void PrintMaintenanceBanner();
// "MONTH" on its own (game/extra_month.cc): the monthly reset for the new month `month`.
void ExtraMonth(int month);

// The month check: month `m` (1 to 12) has begun since `lastMonth` when it is greater, or when
// `lastMonth` is 12 and m is below 12.
bool NewMonthBegun(int m, double lastMonth);

// Start-up's maintenance check. The daily maintenance is due when today differs from
// LastMaintDate; the monthly reset when `monthlyReset` upper-cased is "Y" and a new month has
// begun since LastMonth. The banner and " New Month....." are shown for what is due before the
// maintenance lock is taken; under the lock the score file is read again, so of several nodes
// starting on a new day only the first runs them. True when this node ran either.
bool MaintenanceIfDue(const std::string& monthlyReset);

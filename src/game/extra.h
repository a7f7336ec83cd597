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

// "MAINT" on its own (game/extra_maint.cc): the daily maintenance, under the maintenance lock.
void ExtraMaint();
// "MONTH" on its own (game/extra_month.cc): the monthly reset for the new month `month`.
void ExtraMonth(int month);

// The month check: month `m` (1 to 12) has begun since `lastMonth` when it is greater, or when
// `lastMonth` is 12 and m is below 12.
bool NewMonthBegun(int m, double lastMonth);

// Start-up's maintenance check, run when today differs from the LastMaintDate read at start-up.
// Under the maintenance lock the score file is read again, so of several nodes starting on a new
// day only the first runs "MAINT" and, when `monthlyReset` upper-cased is "Y" and a new month
// has begun, prints " New Month....." and runs "MONTH". True when this node ran the maintenance.
bool MaintenanceIfDue(const std::string& monthlyReset);

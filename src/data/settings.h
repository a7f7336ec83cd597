// The settings and score files: sysop.cfg, brindlox.cfg, makeup.dat, nomakeup.dat, brindlox.dat.
#pragma once
#include <string>
#include <string_view>

#include "data/values.h"

struct SysopSettings {
  std::string ColorBulletinPath, MonoBulletinPath, MonthlyReset;
  Single PlaysPerDay = 0, HelperSearchesPerDay = 0, MaxHelpers = 0, AttacksPerDay = 0,
         BankInterest = 0, LockOutAfter = 0;
  Currency MaxShares;
};

// Start-up read: lines 1-10; lines 1 and 2 trimmed and "NONE" when empty. Throws RuntimeError
// (53 missing, 62 short).
SysopSettings ReadSysopSettings(std::string_view file = "sysop.cfg");
// The whole file as the utility writes it: ten values, an empty line, the notes block.
void WriteSysopSettings(const SysopSettings& s, std::string_view file = "sysop.cfg");

struct DoorConfig {
  std::string DropFilePath, BbsName, SysopFirstName, SysopLastName;
};
void WriteDoorConfig(const DoorConfig& c, std::string_view file = "brindlox.cfg");

Currency ReadMaxBanked(std::string_view file = "makeup.dat");   // throws RuntimeError
void WriteMaxBanked(Currency v, std::string_view file = "makeup.dat");
bool NoMakeupDays(std::string_view file = "nomakeup.dat");      // the file exists

struct ScoreFile {
  std::string HighName;
  Currency HighScore;
  std::string HighDate, LastMonthName;
  Currency LastMonthScore;
  std::string LastMaintDate;
  double LastMonth = 0;
};
ScoreFile ReadScoreFile(std::string_view file = "brindlox.dat");  // throws RuntimeError
void WriteScoreFile(const ScoreFile& s, std::string_view file = "brindlox.dat");

// The settings and score files: sysop.cfg, brindlox.cfg, makeup.dat, nomakeup.dat, brindlox.dat.
#pragma once
#include <functional>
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
// The sysop's settings file; only the utility creates it, so it marks a game directory.
inline constexpr const char* kSysopSettingsFile = "sysop.cfg";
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

constexpr const char* kScoreFileName = "brindlox.dat";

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

// The bulletin writer's read: lines 1 and 2 as whole lines, not trimmed; an empty line becomes
// "NONE". Throws RuntimeError (53 missing, 62 short).
void ReadBulletinPaths(std::string& color, std::string& mono, std::string_view file = "sysop.cfg");
// The daily maintenance's read: lines 1 to 3 whole, 4 to 8 as numbers; lines 9 and 10 are not
// needed (left as they were in `into`).
void ReadMaintenanceSettings(SysopSettings& into, std::string_view file = "sysop.cfg");

// The four whole lines of a door configuration file (the utility's own editor).
DoorConfig ReadDoorConfig(std::string_view file = "brindlox.cfg");

constexpr int kDefaultMaxBanked = 999;
// Writes makeup.dat with 999 when it is missing or empty; true when it was written.
bool EnsureMaxBankedFile(std::string_view file = "makeup.dat");
// nomakeup.dat as the utility creates it: one line, today's date as text.
void CreateNoMakeupFile(std::string_view file = "nomakeup.dat");

// The values of the utility's score reset: NOBODY, 0, today, NOBODY, 0, "01-01-94", this month.
ScoreFile ScoreResetValues();
// Read, change and rewrite the score file under GameLock(kScoreFile). The caller must not hold
// that lock already. WriteScoreFile itself takes no lock: the rewrite is atomic, and a caller that
// reads before it writes holds the lock around both (or uses this).
void UpdateScoreFile(const std::function<void(ScoreFile&)>& change,
                     std::string_view file = "brindlox.dat");

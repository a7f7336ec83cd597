// Readers and writers of sysop.cfg, the door configuration file, makeup.dat, nomakeup.dat and the
// score file brindlox.dat.
#include "data/settings.h"

#include "platform/files.h"
#include "platform/lock.h"

namespace {

// The notes block that follows the ten values and the empty line 11.
constexpr const char* kSysopNotes[] = {
    "LINE 1: Color bulletin PATH and FILENAME or NONE. If you select NONE",
    "        bulletin is still created for door purposes, but not created",
    "        for the BBS bulletins.",
    "LINE 2: Mono bulletin PATH and FILENAME or NONE",
    "LINE 3: Y-Reset at end of month N-Let the game continue!",
    "LINE 4: Number of times a person may enter the door per day.",
    "LINE 5: Number of searches per day they can make for helpers.",
    "LINE 6: Maximum number of helpers at one time.",
    "LINE 7: Number of attacks per day.",
    "LINE 8: Interest on BANKED Scrounges (or 0).",
    "LINE 9: Maximum number of times caught before you are locked out",
    "        of a store.",
    "LINE 10: Maximum number of shares that any one player may buy in the",
    "         Brindlox stock exchange.",
};

std::string NoneWhenEmpty(std::string s) { return s.empty() ? "NONE" : s; }

Single ReadSingle(FieldReader& in) { return static_cast<Single>(in.Number()); }

// Lines 1 to 8 as every reader of the file takes them (paths and reset flag as read).
void ReadFirstEight(FieldReader& in, SysopSettings& s) {
  // The reader moves forward through the file, so the order of these statements is the order of
  // the lines, and WriteSysopSettings must write them in the same order.
  s.ColorBulletinPath = in.Line();
  s.MonoBulletinPath = in.Line();
  s.MonthlyReset = in.Line();
  s.PlaysPerDay = ReadSingle(in);
  s.HelperSearchesPerDay = ReadSingle(in);
  s.MaxHelpers = ReadSingle(in);
  s.AttacksPerDay = ReadSingle(in);
  s.BankInterest = ReadSingle(in);
}

}  // namespace

SysopSettings ReadSysopSettings(std::string_view file) {
  FieldReader in(file);
  SysopSettings s;
  ReadFirstEight(in, s);
  s.LockOutAfter = ReadSingle(in);
  s.MaxShares = in.Money();
  // Trimming comes first so that a line of blanks also becomes NONE. ReadBulletinPaths does not
  // trim, and there such a line stays a path of blanks.
  s.ColorBulletinPath = NoneWhenEmpty(Trim(s.ColorBulletinPath));
  s.MonoBulletinPath = NoneWhenEmpty(Trim(s.MonoBulletinPath));
  return s;
}

// Fills the caller's object directly: if the file ends early, the fields read before the error
// have already changed. An empty path line stays empty here instead of becoming NONE.
void ReadMaintenanceSettings(SysopSettings& into, std::string_view file) {
  FieldReader in(file);
  ReadFirstEight(in, into);
}

void ReadBulletinPaths(std::string& color, std::string& mono, std::string_view file) {
  FieldReader in(file);
  color = NoneWhenEmpty(in.Line());
  mono = NoneWhenEmpty(in.Line());
}

void WriteSysopSettings(const SysopSettings& s, std::string_view file) {
  FileText t;
  t.Line(s.ColorBulletinPath).Line(s.MonoBulletinPath).Line(s.MonthlyReset);
  for (Single v : {s.PlaysPerDay, s.HelperSearchesPerDay, s.MaxHelpers, s.AttacksPerDay,
                   s.BankInterest, s.LockOutAfter})
    t.Line(FieldNumSingle(v));
  t.Line(FieldNum(s.MaxShares)).Line("");
  for (const char* note : kSysopNotes) t.Line(note);
  WriteWholeFile(file, t.str());
}

DoorConfig ReadDoorConfig(std::string_view file) {
  FieldReader in(file);
  DoorConfig c;
  c.DropFilePath = in.Line();
  c.BbsName = in.Line();
  c.SysopFirstName = in.Line();
  c.SysopLastName = in.Line();
  return c;
}

// The line order must match ReadDoorConfig, which tells the four values apart by position alone.
void WriteDoorConfig(const DoorConfig& c, std::string_view file) {
  FileText t;
  t.Line(c.DropFilePath).Line(c.BbsName).Line(c.SysopFirstName).Line(c.SysopLastName);
  WriteWholeFile(file, t.str());
}

Currency ReadMaxBanked(std::string_view file) {
  FieldReader in(file);
  return in.Money();
}

void WriteMaxBanked(Currency v, std::string_view file) {
  WriteWholeFile(file, FileText().Line(FieldNum(v)).str());
}

bool EnsureMaxBankedFile(std::string_view file) {
  // Run before ReadMaxBanked, this spares it the missing or empty file on which it would throw. A
  // file with content keeps its value.
  if (!FileMissingOrEmpty(file)) return false;
  WriteMaxBanked(Currency::Whole(kDefaultMaxBanked), file);
  return true;
}

bool NoMakeupDays(std::string_view file) { return FileExists(file); }

// NoMakeupDays tests whether the file exists, so the date written here has no effect on its
// answer.
void CreateNoMakeupFile(std::string_view file) {
  WriteWholeFile(file, FileText().Line(TodayText()).str());
}

ScoreFile ReadScoreFile(std::string_view file) {
  FieldReader in(file);
  ScoreFile s;
  // Seven fields known by position alone: the Text reads pair with FieldText in WriteScoreFile,
  // the Money and Number reads with FieldNum. A new field has to be added at the same place in
  // both.
  s.HighName = in.Text();
  s.HighScore = in.Money();
  s.HighDate = in.Text();
  s.LastMonthName = in.Text();
  s.LastMonthScore = in.Money();
  s.LastMaintDate = in.Text();
  s.LastMonth = in.Number();
  return s;
}

void WriteScoreFile(const ScoreFile& s, std::string_view file) {
  FileText t;
  t.Line(FieldText(s.HighName)).Line(FieldNum(s.HighScore)).Line(FieldText(s.HighDate));
  t.Line(FieldText(s.LastMonthName)).Line(FieldNum(s.LastMonthScore));
  t.Line(FieldText(s.LastMaintDate)).Line(FieldNum(s.LastMonth));
  WriteWholeFile(file, t.str());
}

ScoreFile ScoreResetValues() {
  ScoreFile s;
  // One call supplies both HighDate and LastMonth, so a reset at midnight cannot mix two days. The
  // month is the first two characters of the date: "07" gives 7.
  std::string today = TodayText();
  s.HighName = "NOBODY";
  s.HighDate = today;
  s.LastMonthName = "NOBODY";
  s.LastMaintDate = "01-01-94";
  s.LastMonth = Val(today.substr(0, 2));
  return s;
}

void UpdateScoreFile(const std::function<void(ScoreFile&)>& change, std::string_view file) {
  // The lock spans the read and the write, so another update made through this function cannot
  // fall between them and be lost. `change` runs while it is held and must not call
  // UpdateScoreFile; if it throws, the file is not rewritten.
  GameLock lock(LockId::kScoreFile);
  ScoreFile s = ReadScoreFile(file);
  change(s);
  WriteScoreFile(s, file);
}

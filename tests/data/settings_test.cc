// sysop.cfg, the door configuration file, makeup.dat and the score file: exact bytes written,
// hand-written files read, and the errors of missing and short files.
#include "data/settings.h"

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/runtime_error.h"
#include "platform/scratch_dir.h"

namespace {

// The ten values, the empty line and the notes block, CR LF throughout.
const char kNotes[] =
    "\r\n"
    "LINE 1: Color bulletin PATH and FILENAME or NONE. If you select NONE\r\n"
    "        bulletin is still created for door purposes, but not created\r\n"
    "        for the BBS bulletins.\r\n"
    "LINE 2: Mono bulletin PATH and FILENAME or NONE\r\n"
    "LINE 3: Y-Reset at end of month N-Let the game continue!\r\n"
    "LINE 4: Number of times a person may enter the door per day.\r\n"
    "LINE 5: Number of searches per day they can make for helpers.\r\n"
    "LINE 6: Maximum number of helpers at one time.\r\n"
    "LINE 7: Number of attacks per day.\r\n"
    "LINE 8: Interest on BANKED Scrounges (or 0).\r\n"
    "LINE 9: Maximum number of times caught before you are locked out\r\n"
    "        of a store.\r\n"
    "LINE 10: Maximum number of shares that any one player may buy in the\r\n"
    "         Brindlox stock exchange.\r\n";

// Gives the number carried by the RuntimeError that the reader throws, or 0 when it returns
// normally. Other exception types pass through and fail the test. The parameter is a plain
// function pointer, so only lambdas without captures can be passed.
int ErrorOf(void (*read)()) {
  try {
    read();
  } catch (const RuntimeError& e) {
    return e.number;
  }
  return 0;
}

// The tests name their files without a directory and count on finding none at the start. They also
// share one fixed clock, because several writers put the current date into their output.
class SettingsFiles : public ::testing::Test {
 protected:
  // SetClock keeps the pointer rather than a copy, so TearDown has to clear it before clock_ is
  // destroyed with the fixture.
  void SetUp() override { SetClock(&clock_); }
  void TearDown() override { SetClock(nullptr); }
  ScratchDir dir_;
  // This moment shows up in the expected bytes below as 03-15-2024.
  FakeClock clock_{WallTime{2024, 3, 15, 10, 20, 30}};
};

// Pins the number forms: whole values carry no decimals, negatives keep their sign, and neither
// paths nor numbers are quoted.
TEST_F(SettingsFiles, SysopSettingsWrittenExactly) {
  SysopSettings s;
  s.ColorBulletinPath = "C:\\BBS\\GEN\\TOPTEN.ANS";
  s.MonoBulletinPath = "NONE";
  s.MonthlyReset = "y";
  s.PlaysPerDay = 2.5f;
  s.HelperSearchesPerDay = 5;
  s.MaxHelpers = 15;
  s.AttacksPerDay = -3;
  s.BankInterest = 0;
  // 0.1f is not exactly a tenth. Widened to double it would print as 0.10000000149..., so the
  // expected 0.1 requires the digits to be worked out from the Single itself.
  s.LockOutAfter = 0.1f;
  // Raw counts ten-thousandths, so 50001234 is written as 5000.1234.
  s.MaxShares = Currency::FromRaw(50001234);
  WriteSysopSettings(s);
  EXPECT_EQ(*ReadWholeFile("sysop.cfg"),
            std::string("C:\\BBS\\GEN\\TOPTEN.ANS\r\nNONE\r\ny\r\n2.5\r\n5\r\n15\r\n-3\r\n0\r\n"
                        "0.1\r\n5000.1234\r\n") + kNotes);
}

TEST_F(SettingsFiles, SysopSettingsReadFromHandWrittenFile) {
  // LF-only lines, a path with blanks around it, a blank path line, numbers with leading blanks,
  // a number line with no number, and no notes block.
  WriteWholeFile("sysop.cfg",
                 "  /bbs/gen/top ten.ans  \n   \ny \n  3\n5,6\nlots\n 7\n10\n 2.5\n 5000.1234\n");
  // The first three lines are read whole and the rest as fields. The comma in "5,6" makes two
  // fields of one line, so each later value moves up one setting, and the final 5000.1234 stays
  // unread without causing an error.
  SysopSettings s = ReadSysopSettings();
  EXPECT_EQ(s.ColorBulletinPath, "/bbs/gen/top ten.ans");
  // The second line holds only blanks. Trimming leaves it empty, and an empty path is taken as
  // NONE.
  EXPECT_EQ(s.MonoBulletinPath, "NONE");
  EXPECT_EQ(s.MonthlyReset, "y ");  // line 3 is not trimmed
  EXPECT_EQ(s.PlaysPerDay, 3.0f);
  EXPECT_EQ(s.HelperSearchesPerDay, 5.0f);  // a field read stops at the comma
  EXPECT_EQ(s.MaxHelpers, 6.0f);
  EXPECT_EQ(s.AttacksPerDay, 0.0f);  // present but no number
  EXPECT_EQ(s.BankInterest, 7.0f);
  EXPECT_EQ(s.LockOutAfter, 10.0f);
  EXPECT_EQ(s.MaxShares, Currency::FromRaw(25000));  // 2.5: line 10 is the eleventh field here
}

// The notes block follows the tenth value, so the reader has to stop after its ten values and
// ignore the text behind them.
TEST_F(SettingsFiles, SysopSettingsRoundTripWithNotes) {
  SysopSettings s;
  s.ColorBulletinPath = "TOP.ANS";
  s.MonoBulletinPath = "TOP.ASC";
  s.MonthlyReset = "N";
  s.PlaysPerDay = 3;
  s.LockOutAfter = 7.5f;
  s.MaxShares = Currency::Whole(5000);
  WriteSysopSettings(s);
  SysopSettings r = ReadSysopSettings();
  EXPECT_EQ(r.ColorBulletinPath, "TOP.ANS");
  EXPECT_EQ(r.MonthlyReset, "N");
  EXPECT_EQ(r.PlaysPerDay, 3.0f);
  EXPECT_EQ(r.LockOutAfter, 7.5f);
  EXPECT_EQ(r.MaxShares, Currency::Whole(5000));
}

// ReadBulletinPaths treats the same lines differently from ReadSysopSettings: a line of blanks
// comes back as blanks, and only a truly empty line becomes NONE.
TEST_F(SettingsFiles, BulletinPathsAreNotTrimmed) {
  WriteWholeFile("sysop.cfg", "   \r\n\r\nN\r\n");
  std::string color, mono;
  ReadBulletinPaths(color, mono);
  EXPECT_EQ(color, "   ");
  EXPECT_EQ(mono, "NONE");
}

// Separates two failures: 53 when the file does not exist, and 62 when it opens but runs out
// before all values are read.
TEST_F(SettingsFiles, MissingAndShortFilesAreRunTimeErrors) {
  EXPECT_EQ(ErrorOf([] { ReadSysopSettings(); }), 53);
  EXPECT_EQ(ErrorOf([] { ReadScoreFile(); }), 53);
  EXPECT_EQ(ErrorOf([] { ReadMaxBanked(); }), 53);
  WriteWholeFile("sysop.cfg", "");
  EXPECT_EQ(ErrorOf([] { ReadSysopSettings(); }), 62);
  // With nine of the ten values present, the read fails at the last one. A missing value is an
  // error and gets no default.
  WriteWholeFile("sysop.cfg", "NONE\r\nNONE\r\nN\r\n3\r\n5\r\n15\r\n5\r\n5\r\n5\r\n");  // nine lines
  EXPECT_EQ(ErrorOf([] { ReadSysopSettings(); }), 62);
  WriteWholeFile("makeup.dat", "");
  EXPECT_EQ(ErrorOf([] { ReadMaxBanked(); }), 62);
}

TEST_F(SettingsFiles, DoorConfigFourLinesAsText) {
  // The percent signs, quotes and comma must reach the file unchanged, since each setting is a
  // bare line with no quoting or escaping.
  WriteDoorConfig({"/bbs/node%PCBNODE%/door.sys", "The \"Yard\", BBS", "Ann", "Lee"});
  EXPECT_EQ(*ReadWholeFile("brindlox.cfg"),
            "/bbs/node%PCBNODE%/door.sys\r\nThe \"Yard\", BBS\r\nAnn\r\nLee\r\n");
  DoorConfig c = ReadDoorConfig();
  EXPECT_EQ(c.BbsName, "The \"Yard\", BBS");  // whole-line read keeps quotes and commas
  EXPECT_EQ(c.SysopLastName, "Lee");
}

// EnsureMaxBankedFile returns true when it had to create the file and false when one was already
// there.
TEST_F(SettingsFiles, MakeupFileDefaultAndValue) {
  EXPECT_TRUE(EnsureMaxBankedFile());
  EXPECT_EQ(*ReadWholeFile("makeup.dat"), "999\r\n");
  WriteWholeFile("makeup.dat", "  1500.25\n");
  EXPECT_FALSE(EnsureMaxBankedFile());  // an existing file is left alone
  // 1500.25 times 10000 gives raw 15002500; the leading blanks and the bare LF do not disturb the
  // read.
  EXPECT_EQ(ReadMaxBanked(), Currency::FromRaw(15002500));
}

TEST_F(SettingsFiles, NoMakeupFlagIsItsPresence) {
  EXPECT_FALSE(NoMakeupDays());
  WriteWholeFile("NOMAKEUP.DAT", "");  // zero length, other case
  EXPECT_TRUE(NoMakeupDays());
  // The flag file's name is the caller's choice. Its content is the clock's date, which
  // NoMakeupDays does not need, as the zero-length file above shows.
  CreateNoMakeupFile("fresh.dat");
  EXPECT_EQ(*ReadWholeFile("fresh.dat"), "03-15-2024\r\n");
}

// Fixes the order of the seven values and their quoting: texts and dates are quoted, numbers are
// bare. After a reset the high score date comes from the clock, while the maintenance date is the
// fixed 01-01-94.
TEST_F(SettingsFiles, ScoreFileAfterResetExactly) {
  WriteScoreFile(ScoreResetValues());
  EXPECT_EQ(*ReadWholeFile("brindlox.dat"),
            "\"NOBODY\"\r\n0\r\n\"03-15-2024\"\r\n\"NOBODY\"\r\n0\r\n\"01-01-94\"\r\n3\r\n");
}

TEST_F(SettingsFiles, ScoreFileReadFromHandWrittenFile) {
  WriteWholeFile("brindlox.dat",
                 "\"SMITH, JO\"\n 1234.5678\n\"02-29-2024\"\n  \"SCRAP KING\"  \n-3\n"
                 "\"03-14-2024\"\n12\n");
  // Quotes protect the comma in the name, and blanks outside the quotes are dropped. The score
  // 1234.5678 becomes raw 12345678 with no rounding.
  ScoreFile s = ReadScoreFile();
  EXPECT_EQ(s.HighName, "SMITH, JO");
  EXPECT_EQ(s.HighScore, Currency::FromRaw(12345678));
  EXPECT_EQ(s.HighDate, "02-29-2024");
  EXPECT_EQ(s.LastMonthName, "SCRAP KING");
  EXPECT_EQ(s.LastMonthScore, Currency::Whole(-3));
  EXPECT_EQ(s.LastMaintDate, "03-14-2024");
  EXPECT_EQ(s.LastMonth, 12);
}

TEST_F(SettingsFiles, ScoreFileCutBeforeItsLastValueIsInputPastEnd) {
  const std::string full =
      "\"NOBODY\"\r\n0\r\n\"03-15-2024\"\r\n\"NOBODY\"\r\n0\r\n\"01-01-94\"\r\n3\r\n";
  // The first six lines take 52 bytes, so last_line is 52 and marks where the seventh value
  // starts.
  const size_t last_line = full.rfind("3\r\n");
  // Tries each length from 0 to 51, including cuts inside a quoted text or between CR and LF. Each
  // must end in error 62, so that a half-written file is never taken for a complete record.
  for (size_t cut = 0; cut < last_line; ++cut) {
    WriteWholeFile("brindlox.dat", full.substr(0, cut));
    EXPECT_EQ(ErrorOf([] { ReadScoreFile(); }), 62) << "cut at " << cut;
  }
}

TEST_F(SettingsFiles, ScoreFileUpdateKeepsOtherValues) {
  WriteScoreFile(ScoreResetValues());
  // The callback gets the record as read from the file and changes two members. The whole file is
  // then written again, so the other five values must survive the read and the rewrite unchanged.
  UpdateScoreFile([](ScoreFile& s) {
    s.HighName = "ACE";
    s.HighScore = Currency::FromRaw(25000);
  });
  EXPECT_EQ(*ReadWholeFile("brindlox.dat"),
            "\"ACE\"\r\n2.5\r\n\"03-15-2024\"\r\n\"NOBODY\"\r\n0\r\n\"01-01-94\"\r\n3\r\n");
}

}  // namespace

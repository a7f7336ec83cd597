// The three configuration dialogues: what reaches brindlox.cfg, sysop.cfg, makeup.dat and
// nomakeup.dat for typical and awkward answers.
#include "data/settings.h"
#include "util_fixture.h"

namespace {

// Each test passes all its answers as one string, one line per answer. Run gives true when the
// dialogue ends by itself and false when the answers run out first, which leaves the screen at the
// open prompt.
class Config : public UtilTest {};

TEST_F(Config, DoorConfigFreshDirectorySavedUnedited) {
  // Answer 5 saves at once, so the four unset values become four empty lines.
  ASSERT_TRUE(Run(DoorConfigEditor, "5\n"));
  EXPECT_EQ(File("brindlox.cfg"), "\r\n\r\n\r\n\r\n");
  // rfind with position 0 tests for a prefix, so whatever follows on the row is ignored.
  EXPECT_EQ(con_.Model().RowText(3).rfind("1.] PATH and CALLER drop file: ", 0), 0u);
  EXPECT_EQ(con_.Model().RowText(10).rfind("Selection? ", 0), 0u);
}

TEST_F(Config, DoorConfigShowsAndEditsTheExistingValues) {
  // Written by a Linux editor: LF only, and one line missing.
  WriteWholeFile("brindlox.cfg", "/bbs/node1/door.sys\nScrap Heap BBS\nAnn\n");
  // 9 is no entry and only redraws. 4 sets the last name, which loses its outer blanks, and 2 sets
  // the BBS name, where the quotes keep the comma in the value. 5 saves.
  ASSERT_TRUE(Run(DoorConfigEditor, "9\n4\n  Tinker  \n2\n\"Yard, The\"\n5\n"));
  EXPECT_EQ(File("brindlox.cfg"), "/bbs/node1/door.sys\r\nYard, The\r\nAnn\r\nTinker\r\n");
  EXPECT_EQ(Shown("Enter SYSOP's last name.\nLast Name: "), 1);
  EXPECT_EQ(Shown("Enter your BBS Name.\nBBS: "), 1);
  // One screen at the start, then one after each of 9, 4 and 2, makes four.
  EXPECT_EQ(Shown("5.] QUIT and SAVE"), 4);  // 9 shows the screen again
  EXPECT_EQ(AttrOf(con_, "2.] BBS Name: "), pcattr::kGrey);
  EXPECT_EQ(AttrOf(con_, "Yard, The"), pcattr::kYellow);
}

TEST_F(Config, DoorConfigQuitWithoutSaving) {
  WriteWholeFile("brindlox.cfg", "a\r\nb\r\nc\r\nd\r\n");
  ASSERT_TRUE(Run(DoorConfigEditor, "1\nchanged\n6\n"));
  EXPECT_EQ(File("brindlox.cfg"), "a\r\nb\r\nc\r\nd\r\n");
}

TEST_F(Config, SettingsWrittenAsTyped) {
  // The number input refuses "lots" and asks again, so 5 becomes the second number, after 3.
  ASSERT_TRUE(Run(SettingsEditor,
                  "C:\\BBS\\GEN\\BLT1,COLOR\n"   // line entries keep commas
                  "NONE\n"
                  " n \n"                        // and blanks
                  "3\nlots\n5\n12\n6\n7.5\n8\n5000\n"));
  const std::string expected_values =
      "C:\\BBS\\GEN\\BLT1,COLOR\r\nNONE\r\n n \r\n3\r\n5\r\n12\r\n6\r\n7.5\r\n8\r\n5000\r\n\r\n";
  // Only the start of the file is compared: the ten answers and one empty line. Anything after
  // that is left open.
  EXPECT_EQ(File("sysop.cfg").substr(0, expected_values.size()), expected_values);
  SysopSettings s = ReadSysopSettings();
  EXPECT_EQ(s.MaxShares, Currency::Whole(5000));
  EXPECT_EQ(Shown("Searches: \nRedo from start\nSearches: "), 1);
  EXPECT_EQ(Shown("No information"), 0);
  EXPECT_EQ(Shown("Playes per day: "), 1);
  EXPECT_EQ(Shown("Max Stock: \nSaving information:\n"), 1);
  // Each later question follows an empty line.
  EXPECT_EQ(Shown("\n\nHow many helpers may they retain at any one time? I would\n"
                  "recommend something in the range of 10 to 20.\nMaximum helpers: "), 1);
}

TEST_F(Config, SettingsQuestionsInTheMenusColour) {
  // The editor has to take over the colour it finds, so the test sets one before running it.
  con_.Write("\x1b[1;31m");  // light red, as the menu's prompt leaves it
  EXPECT_FALSE(Run(SettingsEditor, ""));
  EXPECT_EQ(RowOf(con_, "Enter the FULL path and filename for the color bulletin"), 1);
  EXPECT_EQ(AttrOf(con_, "Color Bulletin path/filename: "), pcattr::kLightRed);
}

TEST_F(Config, BankingWithMakeUpDays) {
  WriteWholeFile("nomakeup.dat", "01-01-2024\r\n");
  // "yes" is not taken as Y, so the question comes twice; a small y is enough. Choosing make-up
  // days must also remove the nomakeup.dat left from before.
  ASSERT_TRUE(Run(BankingSetup, "250\nyes\ny\n"));
  EXPECT_EQ(File("makeup.dat"), "250\r\n");
  EXPECT_FALSE(FileExists("nomakeup.dat"));
  EXPECT_EQ(Shown("Automatic make-up days (Y or N)? "), 2);
}

TEST_F(Config, BankingWithoutMakeUpDays) {
  ASSERT_TRUE(Run(BankingSetup, "40\n N \n"));
  EXPECT_EQ(File("makeup.dat"), "40\r\n");
  EXPECT_EQ(File("nomakeup.dat"), "03-07-2024\r\n");
}

TEST_F(Config, BankingLimitIsStoredBeforeTheQuestion) {
  // The answers end after the limit. makeup.dat must already hold it, while nomakeup.dat waits for
  // an answer that never comes.
  EXPECT_FALSE(Run(BankingSetup, "75\n"));
  EXPECT_EQ(File("makeup.dat"), "75\r\n");
  EXPECT_FALSE(FileExists("nomakeup.dat"));
}

}  // namespace

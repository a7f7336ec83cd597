// The item tool around the adding dialogue: its title on every pass, consecutive records at the
// end of the database, the grey it leaves, and the system's texts for the errors that end it.
#include "itemadd/vornadd.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "data/console_script.h"
#include "platform/files.h"
#include "platform/runtime_error.h"
#include "platform/scratch_dir.h"

namespace {

TEST(Vornadd, TitleOnEveryPassAndItemsAppendedInTurn) {
  ScratchDir dir;
  AppendItem({"OLD LAMP", Currency::Whole(4)});
  HeadlessConsole con;
  con.TypeText("bent fork\n2\n\nbroken radio\n15.5\n\n999\n");
  RunVornadd(con);
  ASSERT_EQ(ItemCount(), 3);
  EXPECT_EQ(TrimRight(ReadItem(2).Name), "BENT FORK");
  EXPECT_EQ(TrimRight(ReadItem(3).Name), "BROKEN RADIO");
  EXPECT_EQ(ReadItem(3).Price.raw, 155000);
  EXPECT_EQ(TimesShown(con, "Brindlox Item Addition Program v1.00\n\n\nEnter ITEM Name"), 3);
  // The last pass's screen: title in yellow at the top, the colour back to grey at the end.
  EXPECT_EQ(RowOf(con, kVornaddTitle), 1);
  EXPECT_EQ(AttrOf(con, kVornaddTitle), pcattr::kYellow);
  EXPECT_EQ(con.Model().CurrentAttr(), pcattr::kGrey);
}

TEST(Vornadd, QuitAtTheFirstPromptNeverOpensTheDatabase) {
  ScratchDir dir;
  HeadlessConsole con;
  con.TypeText("999\n");
  RunVornadd(con);
  EXPECT_FALSE(FileExists("vorn.dat"));
}

TEST(Vornadd, UnwritableDatabaseIsARunTimeError) {
  ScratchDir dir;
  ASSERT_EQ(mkdir("vorn.dat", 0755), 0);  // a directory in the file's place
  HeadlessConsole con;
  con.TypeText("lamp\n5\n\n999\n");
  EXPECT_THROW(RunVornadd(con), RuntimeError);
}

TEST(Vornadd, ErrorTexts) {
  EXPECT_EQ(RuntimeErrorMessage(62), "Input past end of file");
  EXPECT_EQ(RuntimeErrorMessage(75), "Path/File access error");
  EXPECT_EQ(RuntimeErrorMessage(99), "Unprintable error 99");
}

}  // namespace

// The utility's start and main menu: makeup.dat made when missing, the menu's layout and
// colours, and which entries run a choice, quit, or show the menu again.
#include "util_fixture.h"

namespace {

constexpr const char* kTitleText = "Brindlox Utility Program v1.0";

class Menu : public UtilTest {};

TEST_F(Menu, StartCreatesTheBankingFileOnlyWhenMissing) {
  ASSERT_TRUE(Run(RunVornutil, "4\n"));
  EXPECT_EQ(File("makeup.dat"), "999\r\n");
  WriteWholeFile("makeup.dat", "50\r\n");
  ASSERT_TRUE(Run(RunVornutil, "4\n"));
  EXPECT_EQ(File("makeup.dat"), "50\r\n");
}

TEST_F(Menu, LayoutAndColours) {
  EXPECT_FALSE(Run(RunVornutil, ""));  // stops at the selection prompt
  EXPECT_EQ(con_.Model().RowText(1),
            "                       Brindlox Utility Program v1.0                         "
            "   ");
  EXPECT_EQ(AttrOf(con_, kTitleText), pcattr::kBlueOnWhite);
  struct Row { int row; const char* text; };
  const Row rows[] = {
      {3, "                     [1] Reset the door."},
      {4, "                     [2] Make your BRINDLOX.CFG file."},
      {6, "                     [4] QUIT"},
      {10, "                     [8] Give Player a SPECIAL Item."},
      {12, "                    [10] Reset the scores."},
      {14, "                       Selection ---> "},
  };
  for (const Row& r : rows) EXPECT_EQ(con_.Model().RowText(r.row).rfind(r.text, 0), 0u) << r.text;
  EXPECT_EQ(AttrOf(con_, "[10] "), pcattr::kBrightWhite);
  EXPECT_EQ(AttrOf(con_, "Reset the scores."), pcattr::kYellow);
  EXPECT_EQ(AttrOf(con_, "Selection --->"), pcattr::kLightRed);
}

TEST_F(Menu, EntriesThatShowTheMenuAgain) {
  // Each stays at the menu; 4.0 then quits.
  ASSERT_TRUE(Run(RunVornutil, "11\n0\n-1\n2.5\n\n4.0\n"));
  EXPECT_EQ(Shown(kTitleText), 6);
  EXPECT_EQ(con_.Model().CurrentAttr(), pcattr::kGrey);
}

TEST_F(Menu, TextIsRefusedByTheNumberInput) {
  ASSERT_TRUE(Run(RunVornutil, "quit\n4\n"));
  EXPECT_EQ(Shown(kTitleText), 1);
  EXPECT_EQ(Shown("Selection ---> \nRedo from start\n"), 1);
}

TEST_F(Menu, ChoiceRunsItsActionAndReturnsToTheMenu) {
  ASSERT_TRUE(Run(RunVornutil, "10\n4\n"));
  EXPECT_TRUE(FileExists("brindlox.dat"));
  EXPECT_EQ(Shown(kTitleText), 2);
}

}  // namespace

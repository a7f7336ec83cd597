// The item database choices: the evaluator's bands and percentages, and the adder's warning,
// passes and return.
#include "data/item_db.h"
#include "util_fixture.h"

namespace {

// Runs the item evaluator and adder on scripted input and checks the screen, the transcript and
// the stored items. Each test starts in a fresh directory, so it appends the items it needs before
// the dialogue runs. Run() is true only when the dialogue returned by itself, which shows that the
// typed lines were enough to leave it.
class Items : public UtilTest {};

// A price on a limit stays in the lower band: 50 gives 0 and 50.01 gives 1. 100.0001 must already
// give 2, so the fourth decimal counts.
TEST_F(Items, PriceBandsIncludeTheirUpperLimits) {
  struct Case { double price; int band; };
  const Case cases[] = {
      {-3, 0},    {0, 0},      {50, 0},      {50.01, 1},   {100, 1},   {100.0001, 2},
      {250, 2},   {500, 3},    {1000, 4},    {1000.5, 5},  {2500, 5},  {2500.01, 6},
  };
  for (const Case& c : cases) EXPECT_EQ(PriceBand(Currency::FromDouble(c.price)), c.band) << c.price;
}

TEST_F(Items, EvaluatorOnFourItems) {
  // The prices sit on both sides of the lowest and highest limits, filling bands 0, 1, 5 and 6
  // with one item each, 25 % of four. The 50.0 item comes first, so its row reads the same in all
  // four redraws.
  for (double p : {50.0, 50.01, 2500.0, 2500.01}) AppendItem({"I" + std::to_string(p), Currency::FromDouble(p)});
  ASSERT_TRUE(Run(ItemEvaluator, "\n"));
  EXPECT_EQ(con_.Model().RowText(2).substr(27, 23), "Items in Database=  4  ");
  const char* lines[] = {
      "Items < $50                 =  1      25 %",
      "Items between $50 & $100    =  1      25 %",
      "Items between $100 & $250   =  0      0 %",
      "Items between $250 & $500   =  0      0 %",
      "Items between $500 & $1000  =  0      0 %",
      "Items between $1000 & $2500 =  1      25 %",
      "Items > $2500               =  1      25 %",
  };
  for (int i = 0; i < 7; ++i) {
    std::string row = con_.Model().RowText(9 + i);
    EXPECT_EQ(row.substr(0, 12), std::string(12, ' '));
    EXPECT_EQ(row.substr(12, std::string(lines[i]).size()), lines[i]);
  }
  EXPECT_EQ(RowOf(con_, "The first column tells you"), 17);
  EXPECT_EQ(AttrOf(con_, "as compared to the total items."), pcattr::kBrightWhite);
  int col = 0;
  EXPECT_EQ(RowOf(con_, "Press [ENTER] to EXIT", &col), 21);
  EXPECT_EQ(col, 30);
  EXPECT_EQ(con_.Model().CurrentAttr(), pcattr::kGrey);
  // Redrawn after every record: the running count of the first band was shown against 4.
  EXPECT_EQ(Shown("Items < $50                 =  1      25 %"), 4);
}

TEST_F(Items, EvaluatorThirds) {
  // 10 and 20 share the first band, so its share is 2 of 3, shown with seven significant digits.
  for (double p : {10.0, 20.0, 3000.0}) AppendItem({"I" + std::to_string(p), Currency::FromDouble(p)});
  ASSERT_TRUE(Run(ItemEvaluator, "\n"));
  EXPECT_NE(con_.Model().RowText(9).find("=  2      66.66667 %"), std::string::npos)
      << con_.Model().RowText(9);
}

TEST_F(Items, EvaluatorOnAnEmptyOrMissingDatabase) {
  // With no records the band rows are never drawn, but the heading and closing text still appear.
  ASSERT_TRUE(Run(ItemEvaluator, "\n"));
  EXPECT_EQ(Shown("Items in Database=  0 "), 1);
  EXPECT_EQ(Shown("Items < $50"), 0);
  EXPECT_EQ(Shown("The first column"), 1);
  EXPECT_EQ(FileLength("vorn.dat"), 0);  // opening a missing database creates it empty
}

TEST_F(Items, AdderWarnsThenAddsAndReturnsAt999) {
  // Enter passes the warning, the next three lines complete one item, and 999 at the second name
  // prompt quits.
  ASSERT_TRUE(Run(ItemAdder, "\ncopper pipe\n8\n\n999\n"));
  EXPECT_EQ(TrimRight(ReadItem(1).Name), "COPPER PIPE");
  const std::string t = Text();
  EXPECT_EQ(t.find("    I would suggest backing up the VORN.DAT file prior to making additions\n"
                   "                              to the database!\n\nPress [ENTER] to ADD"),
            0u);
  EXPECT_EQ(Shown("\nEnter ITEM Name (30 characters) or 999 to QUIT: "), 2);
  EXPECT_EQ(Shown("Item Addition Program"), 0);
  EXPECT_EQ(con_.Model().CurrentAttr(), pcattr::kGrey);
}

}  // namespace

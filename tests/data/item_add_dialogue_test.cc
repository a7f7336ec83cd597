// The adding dialogue as the operator meets it: the messages of each refusal, what reaches
// vorn.dat, and the colours of prompts and messages.
#include "data/item_add_dialogue.h"

#include <gtest/gtest.h>

#include "data/console_dialogue.h"
#include "data/console_script.h"
#include "platform/files.h"
#include "platform/runtime_error.h"
#include "platform/scratch_dir.h"

namespace {

class ItemAddDialogue : public ::testing::Test {
 protected:
  // Runs the dialogue on `typed`; true when it ended at "999", false when the input ran out.
  bool Run(const std::string& typed) {
    con_.TypeText(typed);
    try {
      RunItemAddDialogue(con_, [this] {
        ++passes_;
        ConCls(con_);
      });
      return true;
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.number, 62);
      return false;
    }
  }
  std::string Names() const {
    std::string out;
    for (int64_t n = 1; n <= ItemCount(); ++n) out += TrimRight(ReadItem(n).Name) + "|";
    return out;
  }
  ScratchDir dir_;
  HeadlessConsole con_;
  int passes_ = 0;
};

TEST_F(ItemAddDialogue, RefusalsAndAcceptedItems) {
  AppendItem({"TIRE IRON", Currency::Whole(12)});
  const std::string thirty(30, 'x'), thirty_one(31, 'y');
  ASSERT_TRUE(Run("   \n\n" +                      // nothing entered
                  thirty_one + "\n\n" +           // too long
                  "tire iron\n\n" +               // duplicate of a stored name, other case
                  "tire  iron\n3\n\n" +           // inner blanks differ: a new item
                  "  999x \n0\n\n" +              // price 0 refused: nothing kept
                  "999x\n0.0001\n\n" +            // "999" with more is a name
                  thirty + "\n-2\n\n" +           // exactly 30 passes the name rules
                  "999\n"));
  EXPECT_EQ(Names(), "TIRE IRON|TIRE  IRON|999X|");
  EXPECT_EQ(ReadItem(3).Price.raw, 1);
  EXPECT_EQ(passes_, 8);
  const std::string t = Transcript(con_);
  EXPECT_EQ(TimesShown(con_, "No information was entered!\nPRESS [ENTER]"), 1);
  EXPECT_EQ(TimesShown(con_, "Item Name is too long!\nPRESS [ENTER]"), 1);
  EXPECT_EQ(TimesShown(con_, "Scanning database for duplicate.....\nItem Name is a duplicate!"), 1);
  EXPECT_EQ(TimesShown(con_, "Item Price cannot be zero or less than zero!\nPRESS [ENTER]"), 2);
  EXPECT_EQ(TimesShown(con_, "Scanning database for duplicate.....\nGood Item...\n"
                             "Enter Item Price: \nItem Added.\nPRESS [ENTER]"), 2);
  // The refusals before the scan never show the scanning line.
  EXPECT_EQ(TimesShown(con_, "Scanning database"), 5);
}

TEST_F(ItemAddDialogue, QuitAtOnceLeavesNoDatabase) {
  ASSERT_TRUE(Run("999\n"));
  EXPECT_FALSE(FileExists("vorn.dat"));
  EXPECT_EQ(passes_, 1);
}

TEST_F(ItemAddDialogue, TheFirstScanCreatesTheMissingDatabaseEmpty) {
  ASSERT_TRUE(Run("   \n\n" + std::string(31, 'y') + "\n\n999\n"));  // refused before the scan
  EXPECT_FALSE(FileExists("vorn.dat"));
  ASSERT_TRUE(Run("lamp\n0\n\n999\n"));  // scanned, then the price is refused
  EXPECT_EQ(FileLength("vorn.dat"), 0);
}

TEST_F(ItemAddDialogue, NonNumericPriceIsAskedAgain) {
  ASSERT_TRUE(Run("lamp\nten\n10\n\n999\n"));
  EXPECT_EQ(ReadItem(1).Price, Currency::Whole(10));
  EXPECT_EQ(TimesShown(con_, "Enter Item Price: \nRedo from start\nEnter Item Price: "), 1);
}

TEST_F(ItemAddDialogue, ColoursOfPromptsAndMessages) {
  // Each script stops at the message's PRESS [ENTER], so the final screen shows it.
  struct Case { const char* typed; const char* text; int attr; };
  const Case cases[] = {
      {"", "Enter ITEM Name", pcattr::kYellow},
      {"\n", "No information was entered!", pcattr::kLightRed},
      {"\n", "PRESS [ENTER]", pcattr::kLightRed},
      {"lamp\n", "Scanning database", pcattr::kGrey},
      {"lamp\n", "Good Item...", pcattr::kGrey},
      {"lamp\n", "Enter Item Price", pcattr::kYellow},
      {"lamp\n0\n", "Item Price cannot be zero", pcattr::kLightRed},
      {"lamp\n5\n", "Item Added.", pcattr::kLightGreen},
      {"lamp\n5\n", "PRESS [ENTER]", pcattr::kLightGreen},
  };
  for (const Case& c : cases) {
    ScratchDir fresh;
    HeadlessConsole con;
    con.TypeText(c.typed);
    EXPECT_THROW(RunItemAddDialogue(con, [&con] { ConCls(con); }), RuntimeError);
    EXPECT_EQ(AttrOf(con, c.text), c.attr) << c.typed << " / " << c.text;
  }
}

}  // namespace

// The item database choices: the evaluator's price bands and the adder's backup warning.
#include <string>

#include "data/console_dialogue.h"
#include "data/item_add_dialogue.h"
#include "data/item_db.h"
#include "platform/files.h"
#include "util/vornutil.h"

namespace {

// Sorts the item database into price bands for display, and leads into the dialogue that adds
// items. ItemEvaluator reads the records one by one, PriceBand turns each price into an index, and
// ShowBands redraws the table from the counts so far. That index links the limit and label in
// kBands, the count and the screen row.
constexpr const char* kEvaluatorTitle =
    "                   Brindlox Database Evaluation Program v1.00                ";

struct Band {
  int64_t up_to_whole;  // the band's upper limit belongs to it; -1 for the open top band
  const char* label;
};

// The limits must rise, because PriceBand takes the first band that fits, and the open band must
// stay last.
constexpr Band kBands[] = {
    {50, "Items < $50                 = "},   {100, "Items between $50 & $100    = "},
    {250, "Items between $100 & $250   = "},  {500, "Items between $250 & $500   = "},
    {1000, "Items between $500 & $1000  = "}, {2500, "Items between $1000 & $2500 = "},
    {-1, "Items > $2500               = "},
};
// Must match the number of entries in kBands; it also sizes the counts array.
constexpr int kBandCount = 7;
constexpr int kFirstBandRow = 9;

}  // namespace

int PriceBand(Currency price) {
  // Prices are held in ten-thousandths: 50 is raw 500000 and falls in band 0, 50.01 is 500100 and
  // falls in band 1. The loop stops before the open band, whose -1 is no real limit.
  for (int b = 0; b < kBandCount - 1; ++b)
    if (price.raw <= kBands[b].up_to_whole * 10000) return b;
  return kBandCount - 1;
}

namespace {

// `total` must not be zero, as it divides; the evaluator calls this only after reading a record.
void ShowBands(Console& con, const int64_t (&counts)[kBandCount], int64_t total) {
  // Blanked first, since a new percentage can be shorter than the one it replaces and would leave
  // its last characters standing.
  for (int b = 0; b < kBandCount; ++b) {
    ConLocate(con, kFirstBandRow + b, 1);
    ConPut(con, std::string(77, ' '));
  }
  for (int b = 0; b < kBandCount; ++b) {
    // With 1 of 4 items counted so far this gives 25; the bands add up to about 100 only after the
    // last record.
    Single percent =
        static_cast<Single>(counts[b]) / static_cast<Single>(total) * static_cast<Single>(100);
    ConLocate(con, kFirstBandRow + b, 13);
    ConPut(con, kBands[b].label + PrintForm(static_cast<double>(counts[b])) + "    " +
                    NumTextSingle(percent) + " %");
  }
}

}  // namespace

void ItemEvaluator(Console& con) {
  ConCls(con);
  ConColor(con, pccolor::kBlue, pccolor::kBrightWhite);
  ConPrint(con, kEvaluatorTitle);
  ConColor(con, pccolor::kGrey);
  {
    // Opening a missing database creates it empty.
    RecordFile db;
    db.Open(kItemFileName, kItemRecordSize, true);
    // Taken once, so the loop and the percentages use the same total even if the file grows
    // meanwhile.
    const int64_t total = db.Count();
    ConLocate(con, 2, 28);
    ConPut(con, "Items in Database= " + PrintForm(static_cast<double>(total)));
    int64_t counts[kBandCount] = {};
    std::string bytes;
    // Record numbers start at 1. An empty database skips the loop, and no band rows are drawn.
    for (int64_t n = 1; n <= total; ++n) {
      db.Read(n, bytes);
      ++counts[PriceBand(DecodeItem(bytes).Price)];
      ShowBands(con, counts, total);  // running counts against the final total
    }
  }
  ConColor(con, pccolor::kBrightWhite);
  const char* notes[] = {
      "The first column tells you the total number of items in that price range in",
      "the Brindlox database, the second column is the percentage of those items",
      "as compared to the total items.",
  };
  for (int i = 0; i < 3; ++i) {
    ConLocate(con, 17 + i, 1);
    ConPut(con, notes[i]);
  }
  ConLocate(con, 21, 30);
  ConColor(con, pccolor::kLightRed);
  ConLineEntry(con, "Press [ENTER] to EXIT");
  ConColor(con, pccolor::kGrey);
}

void ItemAdder(Console& con) {
  ConCls(con);
  ConColor(con, pccolor::kBrightWhite);
  ConPrint(con, "    I would suggest backing up the VORN.DAT file prior to making additions");
  ConPrint(con, "                              to the database!");
  ConPrint(con);
  ConLocate(con, 21, 30);
  ConColor(con, pccolor::kLightRed);
  // The answer is not looked at: whatever is entered, the dialogue follows.
  ConLineEntry(con, "Press [ENTER] to ADD");
  ConColor(con, pccolor::kGrey);
  RunItemAddDialogue(con, [&con] {
    ConCls(con);
    ConColor(con, pccolor::kYellow);
    ConPrint(con);
  });
  ConColor(con, pccolor::kGrey);
}

// The item database: 38-byte records byte by byte, the count of a file with a stray tail, the
// random draw, and the adding rules.
#include "data/item_db.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/files.h"
#include "platform/rnd.h"
#include "platform/runtime_error.h"
#include "platform/scratch_dir.h"

namespace {

// A record written by hand: name padded to 30 bytes, then the price in ten-thousandths, LE.
std::string HandRecord(const std::string& name, std::initializer_list<uint8_t> price) {
  // Names must be 30 bytes or fewer, since the pad length is an unsigned subtraction.
  std::string r = name + std::string(30 - name.size(), ' ');
  for (uint8_t b : price) r.push_back(static_cast<char>(b));
  return r;
}

// 12.5 = 125000 = 0x0001E848; -1 = -10000 = 0xFFFFFFFFFFFFD8F0.
const std::string kTireIron = HandRecord("TIRE IRON", {0x48, 0xE8, 0x01, 0, 0, 0, 0, 0});
// The two inner blanks let NameRules tell an exact match from a squeezed one, and the negative
// price checks that the sign survives all eight bytes.
const std::string kOldLamp =
    HandRecord("OLD  LAMP", {0xF0, 0xD8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});

// Gives the number of the RuntimeError that ReadItem throws, or 0 when the read succeeds.
int ErrorOf(int64_t n) {
  try {
    ReadItem(n);
  } catch (const RuntimeError& e) {
    return e.number;
  }
  return 0;
}

TEST(ItemRecord, EncodesAndDecodesFieldByField) {
  EXPECT_EQ(EncodeItem({"TIRE IRON", Currency::FromRaw(125000)}), kTireIron);
  ItemRecord r = DecodeItem(kOldLamp);
  EXPECT_EQ(r.Name, "OLD  LAMP                     ");  // full padded width
  EXPECT_EQ(r.Price, Currency::Whole(-1));
  // A name longer than the field is cut to 30 bytes.
  EXPECT_EQ(EncodeItem({std::string(35, 'A'), Currency()}).substr(0, 31),
            std::string(30, 'A') + '\0');
}

TEST(ItemFile, PartialTailIsIgnoredAndOverwrittenByTheNextAppend) {
  // The tests name vorn.dat without a path, so each one that touches it needs its own ScratchDir
  // to begin without a database.
  ScratchDir dir;
  WriteWholeFile("vorn.dat", kTireIron + kOldLamp + kTireIron + "JUNK!");  // 38 * 3 + 5
  EXPECT_EQ(ItemCount(), 3);
  AppendItem({"HUBCAP", Currency::Whole(7)});
  // The fourth record starts at byte 114, where the tail began, and its 38 bytes cover the 5 stray
  // ones. The length is therefore 152, not 119 + 38 = 157.
  EXPECT_EQ(FileLength("vorn.dat"), 38 * 4);
  EXPECT_EQ(ReadWholeFile("vorn.dat")->substr(38 * 3),
            HandRecord("HUBCAP", {0x70, 0x11, 0x01, 0, 0, 0, 0, 0}));  // 70000
  ItemRecord r = ReadItem(4);
  EXPECT_EQ(TrimRight(r.Name), "HUBCAP");
  EXPECT_EQ(ReadItem(2).Price, Currency::Whole(-1));
}

TEST(ItemFile, ReadErrors) {
  ScratchDir dir;
  EXPECT_EQ(ItemCount(), 0);   // no file: no records
  EXPECT_EQ(ErrorOf(1), 53);   // reading a missing file
  WriteWholeFile("vorn.dat", kTireIron + "JUNK!");
  // Record 2 would start at byte 38, where only 5 bytes remain.
  EXPECT_EQ(ErrorOf(2), 62);   // past the last whole record
  EXPECT_EQ(ErrorOf(0), 63);   // bad record number
  EXPECT_EQ(ErrorOf(1), 0);
}

TEST(ItemFile, DrawIsUniformOverTheWholeRecords) {
  ScratchDir dir;
  // Without a file the draw gives 0, which can't be mistaken for a record, as numbering starts at
  // 1.
  EXPECT_EQ(DrawItemNumber(), 0);
  WriteWholeFile("vorn.dat", kTireIron + kOldLamp + kTireIron + "JUNK!");
  RandomizeWith(7);
  std::set<int64_t> seen;
  // With three records, 300 fair draws would miss one with a chance of about 3 * (2/3)^300, so the
  // set must end up holding 1, 2 and 3. The stray tail must not yield a 4.
  for (int i = 0; i < 300; ++i) {
    int64_t n = DrawItemNumber();
    ASSERT_GE(n, 1);
    ASSERT_LE(n, 3);
    seen.insert(n);
  }
  EXPECT_EQ(seen.size(), 3u);
}

// `cleaned` is the text expected in the output argument, empty for every result but kGood. The
// members only point at their text, so strings built at run time must outlive the table.
struct NameCase {
  const char* typed;
  NameCheck result;
  const char* cleaned;
  const char* message;
};

TEST(ItemAdding, NameRules) {
  ScratchDir dir;
  WriteWholeFile("vorn.dat", kTireIron + kOldLamp);
  const std::string thirty(30, 'X');
  const std::string thirty_one(31, 'X');
  const std::string padded_thirty = "  " + std::string(30, 'y') + " ";
  const std::string thirty_upper(30, 'Y');
  const NameCase cases[] = {
      {"999", NameCheck::kQuit, "", ""},
      {"999x", NameCheck::kGood, "999X", "Good Item..."},
      {" 999", NameCheck::kGood, "999", "Good Item..."},  // not exactly 999: a name
      {"", NameCheck::kEmpty, "", "No information was entered!"},
      {"    ", NameCheck::kEmpty, "", "No information was entered!"},
      {thirty.c_str(), NameCheck::kGood, thirty.c_str(), "Good Item..."},
      {thirty_one.c_str(), NameCheck::kTooLong, "", "Item Name is too long!"},
      {padded_thirty.c_str(), NameCheck::kGood, thirty_upper.c_str(), "Good Item..."},
      {"tire iron", NameCheck::kDuplicate, "", "Item Name is a duplicate!"},
      {"  Tire Iron  ", NameCheck::kDuplicate, "", "Item Name is a duplicate!"},
      {"TIRE  IRON", NameCheck::kGood, "TIRE  IRON", "Good Item..."},  // inner blanks exact
      {"old lamp", NameCheck::kGood, "OLD LAMP", "Good Item..."},
      {"old  lamp", NameCheck::kDuplicate, "", "Item Name is a duplicate!"},
  };
  for (const NameCase& c : cases) {
    // The preset text shows that a refusal or a quit clears the argument instead of leaving an
    // earlier name in it.
    std::string cleaned = "stale";
    EXPECT_EQ(CheckItemName(c.typed, cleaned), c.result) << '"' << c.typed << '"';
    EXPECT_EQ(cleaned, c.cleaned) << '"' << c.typed << '"';
    EXPECT_EQ(NameCheckMessage(c.result), c.message) << '"' << c.typed << '"';
  }
  EXPECT_EQ(FileLength("vorn.dat"), 38 * 2);  // checks write nothing
}

TEST(ItemAdding, PriceMustBeAboveZero) {
  ScratchDir dir;
  std::string cleaned;
  EXPECT_EQ(CheckItemName("Brass Knob", cleaned), NameCheck::kGood);  // no file yet
  EXPECT_FALSE(AddItem(cleaned, Currency()));
  EXPECT_FALSE(AddItem(cleaned, Currency::Whole(-5)));
  EXPECT_EQ(FileLength("vorn.dat"), 0);  // created empty by the scan; nothing written
  EXPECT_TRUE(AddItem(cleaned, Currency::FromRaw(1)));  // 0.0001
  EXPECT_EQ(*ReadWholeFile("vorn.dat"), HandRecord("BRASS KNOB", {1, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(CheckItemName("brass knob", cleaned), NameCheck::kDuplicate);
}

}  // namespace

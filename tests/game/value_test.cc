// VALUE: the six book bonuses derived from the item slots as the player file holds them.
#include "game/value.h"

#include <gtest/gtest.h>

#include "data/player_file.h"
#include "platform/runtime_error.h"
#include "platform/scratch_dir.h"

namespace {

// Checks VALUE by writing player records to a fresh file and comparing the six bonuses it hands
// back through its reference parameters. WithItems fills slots 1 to 30 with EMPTY and lays the
// given names over them from slot 1, so a list may hold at most 30. VALUE reads the numbered
// record from the file, so a record must be appended or written before a change in it can count.
PlayerRecord WithItems(const std::vector<std::string>& items) {
  PlayerRecord r;
  r.RealName = "ANN";
  r.Alias = "ANNIE";
  for (int i = 1; i <= 30; ++i) r.ItemName[i] = "EMPTY";
  for (size_t i = 0; i < items.size(); ++i) r.ItemName[i + 1] = items[i];
  return r;
}

struct BonusCase {
  const char* what;
  std::vector<std::string> items;
  // bargain, charisma, kismet, pilfer, scrounge, weapon
  Single expected[6];
};

TEST(Value, BonusesFromThePlayerFile) {
  const std::string k6 = "CURSED BOOK OF KNOWLEDGE";
  // A book adds 5 to its own bonus, weaponry 10, and knowledge adds 1 to each bonus but weapon.
  // The first five totals are held between -5 and 5: charisma with knowledge is 5 + 1 = 6, cut to
  // 5, and six cursed knowledge books stop at -5.
  const BonusCase cases[] = {
      {"no books", {}, {0, 0, 0, 0, 0, 0}},
      {"two scrounge books", {"BOOK OF SCROUNGE", "BOOK OF SCROUNGE"}, {0, 0, 0, 0, 5, 0}},
      {"book and its curse", {"BOOK OF SCROUNGE", "CURSED BOOK OF SCROUNGE"}, {0, 0, 0, 0, 0, 0}},
      {"six cursed knowledge", {k6, k6, k6, k6, k6, k6}, {-5, -5, -5, -5, -5, 0}},
      {"charisma and knowledge", {"BOOK OF CHARISMA", "BOOK OF KNOWLEDGE"}, {1, 5, 1, 1, 1, 0}},
      {"two cursed weaponry", {"CURSED BOOK OF WEAPONRY", "CURSED BOOK OF WEAPONRY"},
       {0, 0, 0, 0, 0, -10}},
      {"weaponry", {"BOOK OF WEAPONRY"}, {0, 0, 0, 0, 0, 10}},
      {"each good book",
       {"BOOK OF BARGAIN", "BOOK OF KISMET", "BOOK OF PILFER"},
       {5, 0, 5, 5, 0, 0}},
      {"each cursed book",
       {"CURSED BOOK OF BARGAIN", "CURSED BOOK OF CHARISMA", "CURSED BOOK OF KISMET",
        "CURSED BOOK OF PILFER"},
       {-5, -5, -5, -5, 0, 0}},
      // The clamp is applied once to the totals: 5 + 5 - 5 is 5 in either order.
      {"clamp once, curse last", {"BOOK OF SCROUNGE", "BOOK OF SCROUNGE", "CURSED BOOK OF SCROUNGE"},
       {0, 0, 0, 0, 5, 0}},
      {"clamp once, curse first",
       {"CURSED BOOK OF SCROUNGE", "BOOK OF SCROUNGE", "BOOK OF SCROUNGE"},
       {0, 0, 0, 0, 5, 0}},
      {"lower case is no book", {"book of scrounge"}, {0, 0, 0, 0, 0, 0}},
      {"inner double blank is no book", {"BOOK  OF SCROUNGE"}, {0, 0, 0, 0, 0, 0}},
      {"outer blanks are trimmed", {"   BOOK OF SCROUNGE"}, {0, 0, 0, 0, 5, 0}},
      {"dog's bone", {"BRINDLOX DOGS BONE"}, {0, 0, 0, 0, 0, 0}},
  };
  for (const BonusCase& c : cases) {
    ScratchDir dir;
    PlayerFile file;
    file.Open();
    file.Append(WithItems({"BOOK OF WEAPONRY"}));  // someone else's books do not count
    file.Append(WithItems(c.items));
    // No case expects 9, so a bonus that VALUE leaves unset fails the comparison.
    Single got[6] = {9, 9, 9, 9, 9, 9};
    VALUE(got[0], got[1], got[2], got[3], got[4], got[5], 2, file);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(got[k], c.expected[k]) << c.what << " bonus " << k;
  }
}

TEST(Value, LastSlotCountsAndUnsavedCopyDoesNot) {
  ScratchDir dir;
  PlayerFile file;
  file.Open();
  PlayerRecord r = WithItems({});
  r.ItemName[30] = "BOOK OF KISMET";
  file.Append(r);
  r.ItemName[1] = "BOOK OF PILFER";  // placed but not written back
  Single b, c, k, p, s, w;
  VALUE(b, c, k, p, s, w, 1, file);
  EXPECT_EQ(k, 5);
  EXPECT_EQ(p, 0);
  // Writing is what makes the change visible: pilfer was 0 with the book in the buffer alone and
  // is 5 once record 1 holds it.
  file.Write(1, r);
  VALUE(b, c, k, p, s, w, 1, file);
  EXPECT_EQ(p, 5);
}

TEST(Value, MissingRecordIsRunTimeError) {
  ScratchDir dir;
  PlayerFile file;
  file.Open();
  file.Append(WithItems({}));
  Single b, c, k, p, s, w;
  // The file holds one record, so number 2 is just past its end.
  EXPECT_THROW(VALUE(b, c, k, p, s, w, 2, file), RuntimeError);
}

}  // namespace

// Giving a player one of the special items (books and the dog's bone) into an item slot.
#include <string>

#include "data/console_dialogue.h"
#include "platform/screen_text.h"
#include "util/vornutil.h"

namespace {

// Lets the operator pick a player and puts one of eight special items into that player's item
// list. GiveSpecialItem loops over the whole dialogue: it finds the player by name, shows the
// record, asks for an item and writes it through ChangePlayer. SpecialItemSlot decides where the
// item goes. After each item given the loop starts again, until 999, a lookup that yields no
// player, or Q ends it.
struct SpecialItem {
  const char* name;
  int64_t value;
};

// By the number of the choice.
constexpr SpecialItem kSpecialItems[] = {
    {"BOOK OF CHARISMA", 1000}, {"BOOK OF KISMET", 1000},    {"BOOK OF PILFER", 1000},
    {"BOOK OF BARGAIN", 1000},  {"BOOK OF SCROUNGE", 1000},  {"BOOK OF KNOWLEDGE", 1000},
    {"BRINDLOX DOGS BONE", 1},  {"BOOK OF WEAPONRY", 1000},
};

constexpr int kSlots = 30;
// Raw currency counts ten-thousandths, so the limit is 100000 whole units. It is inclusive: an
// item worth 99999.9999 can still be replaced, one worth exactly 100000 cannot.
constexpr int64_t kKeptValueRaw = 100000LL * 10000;  // items worth this much are never replaced

void ShowPlayer(Console& con, const PlayerRecord& r) {
  ConCls(con);
  const std::pair<const char*, std::string> rows[] = {
      {"               REAL NAME: ", ScreenSafe(r.RealName)},
      {"              ALIAS NAME: ", ScreenSafe(r.Alias)},
      {"                    CASH: ", PrintForm(r.Cash)},
      {"             LAST PLAYED: ", ScreenSafe(r.LastPlayed)},
      {"    SCROUNGES LEFT TODAY: ", PrintForm(r.ScroungesToday)},
      {"           BARGAIN VALUE: ", PrintForm(r.Bargain)},
      {"            KISMET VALUE: ", PrintForm(r.Kismet)},
      {"          SCROUNGE VALUE: ", PrintForm(r.Scrounge)},
      {"          CHARISMA VALUE: ", PrintForm(r.Charisma)},
      {"            PILFER VALUE: ", PrintForm(r.Pilfer)},
      {"               # HELPERS: ", PrintForm(r.Helpers)},
      {"    HELPER SEARCHES LEFT: ", PrintForm(r.HelperSearches)},
      {"            COVERTS LEFT: ", PrintForm(r.AttacksLeft)},
  };
  // The thirteen rows fill screen rows 1 to 13. AskItem draws its menu from row 15 and its prompt
  // on row 19, so a row added here must stay above those.
  int row = 1;
  for (const auto& [label, value] : rows) {
    ConLocate(con, row++, 1);
    ConPut(con, label + value);
  }
}

// The item chosen at "Choice (1-8 or Q): ", or 0 for Q.
int AskItem(Console& con) {
  ConColor(con, pccolor::kYellow);
  const char* lines[] = {
      "Give what Item? (1) Book of Charisma, (2) Book of Kismet",
      "(3) Book of Pilfer, (4) Book of Bargain, (5) Book of Scrounge",
      "(6) Book of Knowledge, (7) Brindlox Dogs Bone, or (8) Book of Weaponry.",
      "(Q) to QUIT.",
  };
  for (int i = 0; i < 4; ++i) {
    ConLocate(con, 15 + i, 1);
    ConPut(con, lines[i]);
  }
  for (;;) {
    ConColor(con, pccolor::kGrey);
    ConLocate(con, 19, 1);
    // Erases the whole row, so that a refused entry is gone before the prompt is written again in
    // the same place.
    con.Write("\x1b[2K");
    std::string typed = ConTextEntry(con, "Choice (1-8 or Q): ");
    if (Upper(typed) == "Q") return 0;
    double v = Val(typed);
    // The range test comes first, so the cast only sees values that fit an int. The comparison
    // then refuses fractions: 2.5 casts to 2, differs, and the question is asked again.
    if (v >= 1 && v <= 8 && v == static_cast<int>(v)) return static_cast<int>(v);
  }
}

}  // namespace

// Takes the first empty slot. When all 30 are filled it takes the cheapest item below the kept
// value; on equal values the lower slot wins, because the comparison is strict. With values 500,
// 20, 20 and the rest higher, the result is slot 2. It returns 0 when every item reaches the kept
// value.
int SpecialItemSlot(const PlayerRecord& r) {
  for (int i = 1; i <= kSlots; ++i)
    if (SlotEmpty(r, i)) return i;
  int slot = 0;
  for (int i = 1; i <= kSlots; ++i) {
    if (r.ItemValue[i].raw >= kKeptValueRaw) continue;
    if (slot == 0 || r.ItemValue[i] < r.ItemValue[slot]) slot = i;
  }
  return slot;
}

void GiveSpecialItem(Console& con) {
  PlayerFile file;
  for (;;) {
    // Closes the file used in the previous pass, so that it is not held open while the prompt
    // waits for a name.
    file.Close();
    ConCls(con);
    ConColor(con, pccolor::kBrightWhite);
    ConPrint(con, "Enter the REAL NAME or ALIAS NAME of the player to give a");
    ConPrint(con, "special item to. Partial names are fine too! Type 999 to quit.");
    std::string name = ConTextEntry(con, "NAME: ");
    if (name == "999") return;
    int64_t n = FindPlayer(con, file, name);
    if (n == 0) return;
    ShowPlayer(con, file.Read(n));
    int choice = AskItem(con);
    if (choice == 0) {
      file.Close();
      return;
    }
    // The menu counts from 1 and the table from 0, so both must keep the same order: choice 7
    // takes index 6, the dog's bone with value 1.
    const SpecialItem& item = kSpecialItems[choice - 1];
    // A replaced item is overwritten without notice.
    ChangePlayer(file, n, [&item](PlayerRecord& r) {
      // The slot is chosen from the record handed to this callback, not from the one shown
      // earlier, so the choice matches the data being changed.
      int slot = SpecialItemSlot(r);
      r.ItemName[slot] = item.name;
      r.ItemCondition[slot] = 100;
      r.ItemValue[slot] = Currency::Whole(item.value);
    });
  }
}

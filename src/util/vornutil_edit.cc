// Viewing a player's main values and overwriting twelve of them, each written at once.
#include <algorithm>
#include <string>

#include "data/console_dialogue.h"
#include "platform/screen_text.h"
#include "util/vornutil.h"

namespace {

// Shows one player's values and overwrites the one the sysop picks by number. ViewEditPlayer finds
// the record and loops: ShowPlayer draws it from a fresh read, ChangeField asks for a value and
// stores it through ChangePlayer, and the next pass shows the result. The numbers 1 to 12 tie the
// labels in ShowPlayer to both switches in ChangeField, so all three must change together.
constexpr int32_t kStatCap = 30;

std::string Num(double v) { return PrintForm(v); }

void ShowPlayer(Console& con, const PlayerRecord& r) {
  ConColor(con, pccolor::kBrightWhite);
  ConCls(con);
  // Rows without a number are for viewing only; ChangeField has no case for them.
  const std::pair<const char*, std::string> rows[] = {
      {"               REAL NAME: ", ScreenSafe(Trim(r.RealName))},
      {" 1.           ALIAS NAME: ", ScreenSafe(r.Alias)},
      {" 2.                 CASH: ", PrintForm(r.Cash)},
      {"             LAST PLAYED: ", ScreenSafe(r.LastPlayed)},
      {" 3. SCROUNGES LEFT TODAY: ", PrintForm(r.ScroungesToday)},
      {" 4.        BARGAIN VALUE: ", Num(r.Bargain)},
      {" 5.         KISMET VALUE: ", Num(r.Kismet)},
      {" 6.       SCROUNGE VALUE: ", Num(r.Scrounge)},
      {" 7.       CHARISMA VALUE: ", Num(r.Charisma)},
      {" 8.         PILFER VALUE: ", Num(r.Pilfer)},
      {" 9.            # HELPERS: ", Num(r.Helpers)},
      {"    HELPER SEARCHES LEFT: ", Num(r.HelperSearches)},
      {"10.         COVERTS LEFT: ", Num(r.AttacksLeft)},
      {"11.     BANKED SCROUNGES: ", r.Tally[5]},
      {"12.         STOCK SHARES: ", r.Tally[3]},
      {"         CONCEALED ITEMS: ", r.Tally[2]},
      {"           PRIMED WEAPON: ", r.Tally[6]},
  };
  int row = 1;
  for (const auto& [label, value] : rows) {
    ConLocate(con, row++, 10);
    ConPut(con, label + value);
  }
  ConLocate(con, 19, 1);
}

// 45 is stored as 30, while -5 stays -5.
int32_t StatEntry(Console& con, const char* prompt) {
  // Only the top is capped: a negative stat is stored as typed.
  return std::min(ConWholeEntry(con, prompt), kStatCap);
}

// Asks for the new value of field `number` (1-12) and writes it into the record at once.
void ChangeField(Console& con, PlayerFile& file, int64_t n, int number) {
  // The field's type decides which of these three the first switch fills, and the second switch
  // must read the same one.
  std::string text;
  Currency money;
  int32_t whole = 0;
  // The question is asked before ChangePlayer takes the record lock, so no game session is held up
  // while the sysop types.
  switch (number) {
    case 1: text = Upper(ConTextEntry(con, "Enter new ALIAS NAME: ").substr(0, 20)); break;
    case 2: money = ConMoneyEntry(con, "Enter new CASH: "); break;
    case 3: money = ConMoneyEntry(con, "Enter new SCROUNGES LEFT: "); break;
    case 4: whole = StatEntry(con, "Enter new BARGAIN: "); break;
    case 5: whole = StatEntry(con, "Enter new KISMET: "); break;
    case 6: whole = StatEntry(con, "Enter new SCROUNGE: "); break;
    case 7: whole = StatEntry(con, "Enter new CHARISMA: "); break;
    case 8: whole = StatEntry(con, "Enter new PILFER: "); break;
    case 9: whole = ConWholeEntry(con, "Enter new # of HELPERS: "); break;
    case 10: whole = ConWholeEntry(con, "Enter new COVERTS LEFT: "); break;
    // The Tally entries are text, so this is stored as typed, cut to 10 characters, with no check
    // that it is a number.
    case 11: text = ConTextEntry(con, "Enter new BANKED SCROUNGES: ").substr(0, 10); break;
    case 12: text = ConTextEntry(con, "Enter new STOCK SHARES: ").substr(0, 10); break;
  }
  // Only the chosen field is set, on the record as ChangePlayer has just re-read it, so the other
  // fields keep what a game session may have written meanwhile.
  ChangePlayer(file, n, [&](PlayerRecord& r) {
    switch (number) {
      case 1: r.Alias = text; break;
      case 2: r.Cash = money; break;
      case 3: r.ScroungesToday = money; break;
      case 4: r.Bargain = whole; break;
      case 5: r.Kismet = whole; break;
      case 6: r.Scrounge = whole; break;
      case 7: r.Charisma = whole; break;
      case 8: r.Pilfer = whole; break;
      case 9: r.Helpers = whole; break;
      case 10: r.AttacksLeft = whole; break;
      case 11: r.Tally[5] = text; break;
      case 12: r.Tally[3] = text; break;
    }
  });
}

}  // namespace

void ViewEditPlayer(Console& con) {
  ConCls(con);
  ConColor(con, pccolor::kBrightWhite);
  ConPrint(con, "Enter the REAL NAME or ALIAS NAME of the player to edit. Partial");
  ConPrint(con, "names are fine too!");
  PlayerFile file;
  int64_t n = FindPlayer(con, file, ConTextEntry(con, "NAME: "));
  // FindPlayer has already closed the file here.
  if (n == 0) return;
  for (;;) {
    // Read again on each pass, so the screen shows the stored values and not what was typed.
    ShowPlayer(con, file.Read(n));
    ConColor(con, pccolor::kYellow);
    std::string typed = ConTextEntry(con, "Enter ## to change or Q to QUIT: ");
    if (Upper(typed) == "Q") break;
    double v = Val(typed);
    // 0, 13 or 2.5 only redraws the screen and asks again. The range is tested first, so the cast
    // to int sees nothing but small values.
    if (v < 1 || v > 12 || v != static_cast<int>(v)) continue;
    ChangeField(con, file, n, static_cast<int>(v));
  }
  file.Close();
}

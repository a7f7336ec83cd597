// EXTRA "VIEWALL": the list of all players with their net worth and last day played, 21 a page.
#include <string>

#include "data/player_file.h"
#include "data/state_files.h"
#include "data/values.h"
#include "door/door.h"
#include "game/extra.h"
#include "game/session_state.h"
#include "platform/runtime_error.h"
#include "platform/screen_text.h"

namespace {

// Rows 2 to 22: the heading holds row 1, and the entry with `line` at 21 is printed on row 22.
constexpr int kLinesPerPage = 21;

// Cuts or pads to exactly `width` characters, so that the next column starts at the same place on
// each row.
std::string Fit(std::string_view text, size_t width) {
  std::string s(text.substr(0, width));
  s.resize(width, ' ');
  return s;
}

void Header() {
  DoorCls(0);
  DoorPrint("    PLAYER NAME            CASH                         LAST PLAYED           ",
            {.bg = kBlue, .row = 1, .col = 1});
}

// Saves the record as ViewAll read it at the start, with only Node changed. Both this file and the
// session's own are closed before DoorExit.
[[noreturn]] void ListLost(PlayerFile& file, int64_t record, PlayerRecord& own) {
  own.Node = "999";
  file.Write(record, own);
  file.Close();
  Game().Players.Close();
  DoorExit("N");
}

void ViewAll(int64_t record) {
  const Currency price = ReadSharePrice();
  PlayerFile file;
  file.Open();
  PlayerRecord own = file.Read(record);
  Header();
  int line = 0;
  for (int64_t i = 1, count = file.Count(); i <= count; ++i) {
    // Tested before the next entry, so a full last page brings no empty one: 21 players give only
    // the closing pause, 22 a second page.
    if (line == kLinesPerPage) {
      DoorPauseOrExit();
      if (Door().DoorKey == "-1") ListLost(file, record, own);
      if (Upper(Door().DoorKey) == "E") return file.Close();
      line = 0;
      Header();
    }
    const PlayerRecord other = file.Read(i);
    ++line;
    // Price 12.5, 3 shares and cash 10.75 make 48.25, shown as 48.
    const double worth = Int(price.ToDouble() * TallyValue(other, 3) + other.Cash.ToDouble());
    DoorPrint("`" + Fit(ScreenSafe(other.Alias), 20) + "`  " + Fit(FormatMoney(worth), 30) + ScreenSafe(other.LastPlayed),
              {.row = line + 1, .col = 5, .colourCodes = true});
  }
  DoorPause();
  if (Door().DoorKey == "-1") ListLost(file, record, own);
  file.Close();
}

}  // namespace

void ExtraViewAll(double recordNumber) {
  try {
    ViewAll(static_cast<int64_t>(recordNumber));
  } catch (RuntimeError& e) {
    // A location set nearer to the error is kept.
    if (e.location == 0) e.location = kExtraViewAllLocation;
    throw;
  }
}

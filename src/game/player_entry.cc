// The player lookup, the restart rules, the first entry of a day with the helpers' pay and the
// kismet gamble, and the creation of a new player.
#include <string>

#include "data/player_file.h"
#include "data/values.h"
#include "door/door.h"
#include "game/draws.h"
#include "game/extra.h"
#include "game/main_module.h"
#include "game/session_state.h"
#include "game/value.h"
#include "messages/message_file.h"
#include "platform/rnd.h"

namespace {

// 0.01 as BASIC holds it in a 32-bit float: a cash of 2000 contributes 19, not 20.
const double kWageRate = static_cast<double>(0.01f);

bool IsStartOver(std::string_view tally) { return Trim(tally) == "STARTOVER"; }

std::string Colour(std::string_view screen) {
  return std::string(Door().ColourMode == -1 ? "vorn." : "vorna.") + std::string(screen);
}

Single EffectiveKismet() {
  GameSession& g = Game();
  WritePlayer();
  Single bargain, charisma, kismet, pilfer, scrounge, weapon;
  VALUE(bargain, charisma, kismet, pilfer, scrounge, weapon, static_cast<Single>(g.RecordNumber),
        g.Players);
  return static_cast<Single>(g.Player.Kismet) + kismet;
}

void PauseOrLost() {
  DoorPause();
  if (CallerLost()) LostCaller();
}

// Helpers who cannot be paid all quit; nothing is charged.
void HelpersQuit() {
  GameSession& g = Game();
  g.Player.Helpers = 0;
  WritePlayer();
  g.Player.ScroungesToday = Currency::Whole(10);
}

// The per-entry housekeeping on a found record.
void Housekeeping(PlayerRecord& r) {
  r.Tally[2] = "0";
  for (int i = 1; i <= 10; ++i) {
    if (Trim(r.Tally[i]) == "EMPTY") r.Tally[i] = "0";
  }
}

// Steps 2-5 of the creation: the alias prompt until a good, unused name is given.
std::string AskAlias() {
  GameSession& g = Game();
  for (;;) {
    DoorClearEol(15, 1, 0);
    DoorClearEol(16, 1, 0);
    DoorPrint("Please enter your alias name`:` ^..................^",
              {.row = 15, .col = 10, .colourCodes = true});
    DoorInput({.maxLen = 18,
               .timeout = 300,
               .echoFg = kWhite,
               .promptFg = kYellow,
               .row = 15,
               .col = 40,
               .echo = true});
    // A time-out here leaves at once (the pause after the prompt would wait for nobody).
    if (CallerLost()) DoorExit("N");
    std::string alias = Upper(Trim(Door().DoorKey));
    DoorPause();
    if (CallerLost()) DoorExit("N");
    if (alias == "LIST" || alias == "L" || alias == "Q") continue;
    std::string command = "CHECKNAME";
    EXTRA(command, 0, alias);
    if (!command.empty()) {
      DoorPrint("Bad Name!",
                {.fg = kYellow, .row = 16, .col = 1, .centre = true, .colourCodes = true});
      DoorDelay(3);
      continue;
    }
    bool inUse = false;
    for (int64_t n = 1, count = g.Players.Count(); n <= count && !inUse; ++n) {
      inUse = TrimRight(g.Players.Read(n).Alias) == alias;
    }
    if (inUse) {
      DoorPrint("Name Already In Use!",
                {.fg = kYellow, .row = 16, .col = 1, .centre = true, .colourCodes = true});
      DoorDelay(3);
      continue;
    }
    return alias;
  }
}

void RollStats() {
  GameSession& g = Game();
  PlayerRecord& p = g.Player;
  DoorClearEol(15, 1, 0);
  for (int row = 4; row <= 8; ++row)
    DoorPrint("    ", {.fg = kYellow, .bg = kRed, .row = row, .col = 56});
  ++g.Tries;
  p.Bargain = RollStat(RND());
  p.Kismet = RollStat(RND());
  p.Scrounge = RollStat(RND());
  p.Charisma = RollStat(RND());
  p.Pilfer = RollStat(RND());
  const int32_t shown[] = {p.Scrounge, p.Charisma, p.Kismet, p.Pilfer, p.Bargain};
  for (int i = 0; i < 5; ++i) {
    DoorPrint(std::to_string(shown[i]), {.fg = kYellow, .bg = kRed, .row = 4 + i, .col = 56});
  }
}

// Step 9: true to accept the roll, false to roll again.
bool HappyWithStats() {
  for (;;) {
    DoorInput({.timeout = 300,
               .autoEnter = true,
               .prompt = "      Happy with your stats (Range from 10-25)? (`Y` or `N`)",
               .promptFg = kYellow,
               .row = 15,
               .col = 5});
    if (CallerLost()) DoorExit("N");
    std::string key = Upper(Door().DoorKey);
    if (key == "Y") return true;
    if (key != "N") continue;
    if (Game().Tries <= 4) return false;
    DoorPrint("Out of Tries!",
              {.fg = kYellow, .row = 16, .col = 1, .centre = true, .colourCodes = true});
    DoorDelay(3);
    return true;
  }
}

}  // namespace

int32_t RollStat(float rnd) {
  // In double: the 32-bit sum rnd * 16 + 10 rounds the largest draw up to 26.
  return static_cast<int32_t>(Int(static_cast<double>(rnd) * 16 + 10));
}

void PlayerLookup() {
  GameSession& g = Game();
  ErrorLocation() = kPlayerEntryLocation;
  int64_t found = 0;
  for (int64_t n = 1; n <= g.PlayerCount && found == 0; ++n) {
    if (Trim(g.Players.Read(n).RealName) == g.UserName) found = n;
  }
  if (found == 0) CreatePlayer();
  g.RecordNumber = found;
  g.Player = g.Players.Read(found);
  g.HookSaves = SaveFrom::kBuffer;
  Housekeeping(g.Player);
  // In the lower case message files are created in: found with one call.
  g.MessageFileName = std::to_string(found) + ".msg";
  bool today = TrimRight(g.Player.LastPlayed) == TodayText();
  if (today && TrimRight(g.Player.Tally[1]) == "STARTOVER") {
    // Refused before anything changes: the record stays as it is in the file.
    g.HookSaves = SaveFrom::kNothing;
    g.Players.Close();
    DoorCls(0);
    DoorPrint("You can't play again until tomorrow!",
              {.beep = true, .row = 20, .col = 1, .centre = true, .colourCodes = true});
    DoorDelay(4);
    DoorExit("N");
  }
  if (!today && IsStartOver(g.Player.Tally[1])) {
    g.ReuseRecord = true;
    g.Player.Tally[1] = "0";
    g.Player.Alias = "STARTOVER";
    WritePlayer();
    g.HookSaves = SaveFrom::kFile;
    CreatePlayer();
  }
  // A later entry the same day goes straight to the menu with nothing else reset; the online
  // marker is left as it is, so the player plays this entry as offline ("999").
  if (today) MenuEntry();
  FirstEntryOfDay();
}

void FirstEntryOfDay() {
  GameSession& g = Game();
  PlayerRecord& p = g.Player;
  p.AttacksLeft = ToLong(g.Settings.AttacksPerDay);
  p.HelperSearches = 0;
  p.LastPlayed = TodayText();
  p.ScroungesToday = Currency::FromDouble(Int(3.0 * p.Helpers + 10));
  p.Node = g.NodeText;
  WritePlayer();
  if (p.Helpers == 0) MenuEntry();
  DoorShowFile(Colour("012"), 0, 1);
  Single kismet = EffectiveKismet();
  DoorPrint("  Your KISMET value is: `" + FieldNumSingle(kismet) + "`",
            {.row = 8, .col = 5, .colourCodes = true});
  DoorPrint("     Your CASH Left is: `" + FormatMoney(p.Cash) + "`",
            {.row = 9, .col = 5, .colourCodes = true});
  double draw = IntDraw(RND(), 100, 0);
  HelpersPay(Currency::FromDouble(p.Helpers * draw + Int(p.Cash.ToDouble() * kWageRate)));
}

void HelpersPay(Currency wage) {
  GameSession& g = Game();
  PlayerRecord& p = g.Player;
  Currency pay = Currency::FromDouble(Int(wage.ToDouble()));
  DoorPrint("Your workers demand `" + FormatMoney(pay) + "` for yesterday's work!",
            {.row = 11, .col = 5, .colourCodes = true});
  if (p.Cash < pay) {
    HelpersQuit();
    DoorPrint("You don't have enough money to pay your helpers!",
              {.row = 20, .col = 1, .centre = true, .colourCodes = true});
    DoorPrint("They `ALL` quit!", {.row = 21, .col = 1, .centre = true, .colourCodes = true});
    PauseOrLost();
    MenuEntry();
  }
  DoorPrint("Use [`K`]ismet or [`P`]ay Helpers?", {.row = 12, .col = 5, .colourCodes = true});
  Single kismet = EffectiveKismet();
  for (;;) {
    std::string key = ReadMenuKey();
    if (key == "P") {
      p.Cash -= pay;
      WritePlayer();
      MenuEntry();
    }
    if (key != "K") continue;
    double k = IntDraw(RND(), 30, 1);
    if (k > kismet) {
      pay = Currency::FromDouble(Int(wage.ToDouble() * 2));
      std::string failed = "Attempt ^FAILED^! You are forced to pay them `" + FormatMoney(pay) + "`";
      if (p.Cash < pay) {
        HelpersQuit();
        for (int row = 11; row <= 13; ++row) DoorClearEol(row, 1, 0);
        DoorPrint(failed, {.row = 11, .col = 1, .centre = true, .colourCodes = true});
        DoorPrint("You don't have enough money to pay your helpers!",
                  {.row = 12, .col = 1, .centre = true, .colourCodes = true});
        DoorPrint("They `ALL` quit!", {.row = 13, .col = 1, .centre = true, .colourCodes = true});
      } else {
        p.Cash -= pay;
        WritePlayer();
        DoorPrint(failed, {.row = 13, .col = 5, .colourCodes = true});
      }
    } else {
      pay = Currency::FromDouble(Int(wage.ToDouble() / 2));
      p.Cash -= pay;
      WritePlayer();
      DoorPrint("Attempt ^GOOD^! You pay them `" + FormatMoney(pay) + "`",
                {.row = 13, .col = 5, .colourCodes = true});
    }
    PauseOrLost();
    MenuEntry();
  }
}

void CreatePlayer() {
  GameSession& g = Game();
  ErrorLocation() = kPlayerEntryLocation;
  DoorShowFile("vorn.002", 0, 1);
  std::string alias = AskAlias();
  g.Player = ::NewPlayer(g.UserName, alias, g.NodeText, g.Settings.AttacksPerDay);
  DoorPrint(alias, {.fg = kYellow, .bg = kRed, .row = 10, .col = 56});
  DoorClearEol(15, 1, 0);
  DoorClearEol(16, 1, 0);
  do {
    RollStats();
  } while (!HappyWithStats());
  // A new record's number is taken as it is written: two nodes creating players at the same
  // moment get one record each.
  if (g.ReuseRecord)
    g.Players.Write(g.RecordNumber, g.Player);
  else
    g.RecordNumber = g.Players.Append(g.Player);
  g.ReuseRecord = false;
  g.HookSaves = SaveFrom::kBuffer;
  g.MessageFileName = std::to_string(g.RecordNumber) + ".msg";
  KillMessageFile(g.MessageFileName);  // created under the messages lock, as every message file
  DoorCls(0);
  MenuDisplay();
}

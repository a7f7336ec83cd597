// Session start-up: identity set, local logon with the node check, loading screen, terminal
// detection, missing files, settings, entry log, maintenance, entries per day, title screen.
#include <string>

#include "data/player_file.h"
#include "data/settings.h"
#include "data/state_files.h"
#include "data/values.h"
#include "door/door.h"
#include "game/chkfile.h"
#include "game/extra.h"
#include "game/main_module.h"
#include "game/session_state.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/rnd.h"

namespace {

constexpr const char* kLoadingLine = " Loading.....%{Please Wait{ ";

void ShowLoading() {
  DoorCls(0);
  DoorPrint(kLoadingLine, {.bg = kBlue, .row = 3, .col = 1, .centre = true, .colourCodes = true});
  DoorFlushOutput();  // the caller reads it while the start-up works
}

// Step 17: the daily maintenance on the first start of a day, and the monthly reset when a new
// month has begun (each its own step under the maintenance lock, which reads the score file
// again). True when the score file the start read said either was due.
bool MaintenanceCheck() {
  GameSession& g = Game();
  const std::string today = TodayText();
  const bool monthly = Upper(g.Settings.MonthlyReset) == "Y" &&
                       NewMonthBegun(static_cast<int>(Val(today.substr(0, 2))), g.Score.LastMonth);
  if (today == g.Score.LastMaintDate && !monthly) return false;
  MaintenanceIfDue(g.Settings.MonthlyReset);
  return true;
}

// Step 19: refused when the caller has used every entry of the day.
void EntriesPerDay() {
  GameSession& g = Game();
  bool admitted = false;
  int count = TodayEntryCheck(g.UserName, g.Settings.PlaysPerDay, admitted);
  if (!admitted) {
    DoorCls(0);
    DoorPrint("Out of door entries for today!",
              {.beep = true, .row = 20, .col = 1, .centre = true, .colourCodes = true});
    DoorDelay(4);
    DoorExit("N");
  }
  g.EntriesLeft = static_cast<Single>(Int(g.Settings.PlaysPerDay - count - 1));
}

// Step 20: the player file stays open; the market values are read.
void OpenPlayerFileAndMarket() {
  GameSession& g = Game();
  g.Players.Close();
  g.Players.Open();
  g.PlayerCount = g.Players.Count();
  g.SharePrice = ReadSharePrice();
  g.StorePercent = ReadStoreRates();
  g.TotalPlays = ReadTotalPlays();
}

// Step 21.
void TitleScreen() {
  GameSession& g = Game();
  DoorShowFile("vorn.011", 0, 1);
  DoorPrint(Door().ProgramVersion, {.row = 8, .col = 15});
  DoorPrint(FieldNumSingle(g.EntriesLeft), {.fg = kYellow, .row = 14, .col = 74});
  DoorPrint(FieldNum(g.TotalPlays), {.fg = kYellow, .row = 15, .col = 70});
  DoorPrint("There are currently " + std::to_string(g.PlayerCount) + " `players` in the game!",
            {.row = 22, .col = 1, .centre = true, .colourCodes = true});
  DoorPause();
  if (CallerLost()) DoorExit("N");
  DoorCls(0);
}

}  // namespace

bool NodeInUse(const std::string& nodeText) {
  PlayerFile file;
  file.Open();
  for (int64_t n = 1, count = file.Count(); n <= count; ++n) {
    if (Trim(file.Read(n).Node) == nodeText) return true;
  }
  return false;
}

void LocalLogon() {
  Console* con = Door().console;
  if (con == nullptr) DoorExit("N");
  for (;;) {
    con->Clear();
    std::string name, node;
    con->Write("Logon Name (Real Name): ");
    if (!con->ReadLine(name, 50)) DoorExit("N");
    con->Write("Node Number: ");
    if (!con->ReadLine(node, 10)) DoorExit("N");
    double number = Int(Val(node));
    // A node beyond a 16-bit whole number cannot be held; it is refused like 0.
    if (number <= 0 || number > 32767) continue;
    Door().UserName = name;
    Door().NodeNumber = static_cast<int>(number);
    Game().NodeText = std::to_string(Door().NodeNumber);
    con->WriteLine("Checking Nodes.....");
    if (!NodeInUse(Game().NodeText)) return;
    con->WriteLine("");
    con->WriteLine("Somebody is currently logged on that node!");
    con->WriteLine("");
    // The prompt clears the console: leave the sysop a moment to read why.
    GetClock().SleepMs(2000);
  }
}

void StartUp(bool localLogon) {
  GameSession& g = Game();
  DoorState& d = Door();
  ErrorLocation() = kStartUpLocation;
  RecoverGameDirectory();  // a step a crash cut off, undone or finished before anything else
  Randomize();                                        // 3
  d.AnsiMode = -1;                                    // 4
  DoorCls(0);
  g.NodeText = std::to_string(d.NodeNumber);
  if (localLogon) LocalLogon();                       // 5
  g.UserName = Upper(Trim(d.UserName));               // 6
  d.UserName = g.UserName;
  WriteVersionFile();                                 // 7
  if (NoStatusFile()) d.StatusLineOff = 1;            // 8
  ShowLoading();                                      // 9
  d.RipDetect = 1;                                    // 10
  DoorDetectTerminal();
  if (d.RipMode == 1) DoorShowFile("clearit.rip", 0, 1);
  ShowLoading();                                      // 11
  CHKFILE();                                          // 12
  g.Settings = ReadSysopSettings();                   // 13
  g.MaxBanked = ReadMaxBanked();
  Randomize();                                        // 14
  LogEntry(g.UserName, g.NodeText);                   // 15
  g.Score = ReadScoreFile();                          // 16
  // 18: read again after a maintenance (this node's or another's), which changes it.
  if (MaintenanceCheck()) g.Score = ReadScoreFile();  // 17
  EntriesPerDay();                                    // 19
  OpenPlayerFileAndMarket();                          // 20
  TitleScreen();                                      // 21
}

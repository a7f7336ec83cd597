// The end-of-session sequence (score check, bulletins, the top-ten question, the exit line) and
// the main menu's top-ten view.
#include <string>

#include "data/player_file.h"
#include "data/settings.h"
#include "data/state_files.h"
#include "data/values.h"
#include "door/door.h"
#include "messages/bulletin.h"
#include "platform/runtime_error.h"

namespace {

bool Lost() { return Door().DoorKey == "-1"; }

// Steps 2-6 of the end of a session, the two score-file writes made as one change under the
// score-file lock: a high-score check of the player's cash (the worth stored), then the best
// worth of the ranking file as the last run left it.
void CheckScores(const PlayerRecord& player, Currency worth) {
  DoorPrint(" Checking Scores ",
            {.bg = kBlue, .blink = true, .row = 1, .col = 1, .centre = true, .colourCodes = true});
  bool allTime = false;
  UpdateScoreFile([&](ScoreFile& s) {
    if (player.Cash > s.HighScore) {
      s.HighName = TrimRight(player.Alias);
      s.HighScore = worth;
      s.HighDate = TodayText();
      allTime = true;
    }
    std::vector<RankEntry> best = ReadRanking(kRankingFileName, 1);
    if (best[0].Worth > s.HighScore) {
      s.HighName = TrimRight(best[0].Name);
      s.HighScore = best[0].Worth;
      s.HighDate = TodayText();
    }
  });
  if (allTime)
    DoorPrint(" You have the ^ALLTIME^ High Score! ",
              {.bg = kBlue, .beep = true, .row = 2, .col = 1, .centre = true, .colourCodes = true});
  DoorPrint(" Writing Bulletins...%{Please Wait{ ",
            {.bg = kBlue, .row = 3, .col = 1, .centre = true, .colourCodes = true});
}

}  // namespace

void EndOfSession(const PlayerRecord& player, Currency worth, const std::string& userName) {
  try {
    CheckScores(player, worth);
    BULLETIN();
  } catch (RuntimeError& e) {
    if (e.location == 0) e.location = kBulletinLocation;
    DoorErrorTrap(e.number, e.location);
  }
  DoorPrint("Would you like to view the %^TOP TEN^ (Y/N)",
            {.row = 7, .col = 1, .centre = true, .colourCodes = true});
  DoorInput({.timeout = 180, .autoEnter = true});
  if (Lost()) DoorExit("N");
  if (Upper(Door().DoorKey) == "Y") {
    DoorShowFile(kLocalBulletinFileName, 1, 1);
    if (Lost()) DoorExit("N");
  }
  DoorCls(0);
  try {
    LogExit(userName);
  } catch (const RuntimeError& e) {
    DoorErrorTrap(e.number, e.location != 0 ? e.location : kBulletinLocation);
  }
  DoorExit("Y");
}

void ShowTopTen() {
  BULLETIN();
  DoorShowFile(kLocalBulletinFileName, 1, 1);
}

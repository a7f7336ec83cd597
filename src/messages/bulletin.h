// BULLETIN: the ranking file brindlox.bul and the top-ten bulletins (colour, LOCAL.BUL, plain),
// and the end-of-session score sequence.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/settings.h"
#include "data/values.h"

struct PlayerRecord;

constexpr const char* kLocalBulletinFileName = "LOCAL.BUL";
constexpr int kBulletinLocation = 700;  // error location of BULLETIN and the score sequence

// One entry of the ranking: a name (20 characters, blank padded, once read back) and a worth.
struct RankEntry {
  std::string Name;
  Currency Worth;
};

// A player's worth: INT(Tally(3) x share price + Cash), the product taken in floating point.
// Throws RuntimeError 6 when it does not fit a CURRENCY.
Currency PlayerWorth(const PlayerRecord& player, Currency sharePrice);
Currency WorthOf(double shares, Currency cash, Currency sharePrice);
// The worth a record is ranked with: its worth, or for a damaged record (a worth that does not
// fit a CURRENCY, such as shares of 1E30) the largest CURRENCY value, with `damaged` set.
constexpr Currency kDamagedWorth{INT64_MAX};
Currency RankingWorth(double shares, Currency cash, Currency sharePrice, bool& damaged);

// The ranking's selection sort, highest worth first: for each i the leftmost largest worth of
// entries i onwards is swapped with entry i, so entries of equal worth need not keep their order.
// Worths are compared exactly. Done in O(n log n) with the selection sort's order.
void SortRanking(std::vector<RankEntry>& table);

// Ranking file lines: the name and the worth as fields, with a comma between.
std::string RankingLine(std::string_view name, Currency worth);
// The first `count` entries of the ranking file (every entry when `count` is negative), names
// padded (or cut) to 20 characters. Throws RuntimeError (53 missing, 62 short).
std::vector<RankEntry> ReadRanking(std::string_view file, int64_t count = -1);

// The texts of the two bulletin forms (CR LF line ends); `ranks` holds at least ten entries.
std::string ColourBulletinText(const std::vector<RankEntry>& ranks, const ScoreFile& score);
std::string PlainBulletinText(const std::vector<RankEntry>& ranks, const ScoreFile& score);

// Rebuilds the ranking from the player file and writes the three bulletin files.
// Reads sysop.cfg lines 1-2, brindlox.dat and vorntot.old itself. Throws RuntimeError.
void BULLETIN();

// The end of a session after the quit sequence has saved the record offline: " Checking
// Scores ", the all-time high-score check (the player's cash compared, `worth` — the net worth
// of the last main-menu display — stored), " Writing Bulletins...", the ranking file's best
// entry, BULLETIN, the top-ten question and display, the exit line of the game log and
// DoorExit("Y") (or DoorExit("N") on "-1"). Never returns.
[[noreturn]] void EndOfSession(const PlayerRecord& player, Currency worth,
                               const std::string& userName);

// The main menu's V then T: BULLETIN, then LOCAL.BUL shown (screen cleared, pause at the end).
void ShowTopTen();

// BULLETIN: the ranking rebuilt from the player file, sorted, and the three bulletin files.
#include "messages/bulletin.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <utility>

#include "data/player_file.h"
#include "data/settings.h"
#include "data/state_files.h"
#include "data/values.h"
#include "platform/files.h"
#include "platform/lock.h"
#include "platform/screen_text.h"
#include "platform/runtime_error.h"

namespace {

constexpr size_t kRankNameWidth = 20;
constexpr int kFillerEntries = 9;
constexpr const char* kFillerName = "NOBODY";
const std::string kEsc = "\x1b";

std::string Padded(std::string_view name) {
  std::string s(name.substr(0, kRankNameWidth));
  s.resize(kRankNameWidth, ' ');
  return s;
}

// A rule of box-drawing characters 196 (the PC character set's single horizontal line).
std::string Rule(size_t n) { return std::string(n, '\xC4'); }

std::string Money(Currency v) { return FormatMoney(v); }

// A player's name in the ranking: the alias trimmed at both ends and padded to 20 characters.
// A damaged record's alias may hold quotes, line ends or the end-of-file mark, which would split
// its ranking entry: those become blanks first.
std::string RankingName(std::string_view alias) {
  std::string s(alias.substr(0, kRankNameWidth));
  for (char& c : s) {
    if (c == '"' || c == '\r' || c == '\n' || c == '\x1a') c = ' ';
  }
  const size_t last = s.find_last_not_of(' ');
  s.erase(last == std::string::npos ? 0 : last + 1);
  s.erase(0, std::min(s.size(), s.find_first_not_of(' ')));
  s.resize(kRankNameWidth, ' ');
  return s;
}

// A ranking line appended to `out`: the name field, a comma, the worth field, CR LF.
void AppendRankingLine(std::string& out, std::string_view name, Currency worth) {
  out += '"';
  out.append(name);
  out += "\",";
  out += FieldNum(worth);
  out += "\r\n";
}

// The records the ranking file of the last run already shows as damaged (their names, at the
// largest worth, lead it): those have been logged before. Nothing when the file cannot be read.
std::multiset<std::string> DamagedBefore() {
  std::multiset<std::string> names;
  try {
    FieldReader in(kRankingFileName);
    while (!in.AtEnd()) {
      std::string name = Padded(in.Text());
      if (in.Money() != kDamagedWorth) break;
      names.insert(std::move(name));
    }
  } catch (const RuntimeError&) {
  }
  return names;
}

// One ranking entry per player record and the nine fillers. Only the alias, the cash and the
// shares of each record are decoded. A record whose worth does not fit (error 6) is ranked at
// the largest worth; the first run that finds it notes its record number in the game log.
std::vector<RankEntry> RankPlayers(Currency price) {
  constexpr int64_t kRecordsPerRead = 256;
  std::vector<RankEntry> table;
  std::vector<int64_t> damaged;
  {
    PlayerFile file;
    file.Open();
    const int64_t players = file.Count();
    table.reserve(static_cast<size_t>(players) + kFillerEntries);
    std::string block;
    for (int64_t first = 1; first <= players; first += kRecordsPerRead) {
      const int64_t got = file.ReadMany(first, std::min(kRecordsPerRead, players - first + 1), block);
      for (int64_t k = 0; k < got; ++k) {
        const std::string_view bytes = std::string_view(block).substr(
            static_cast<size_t>(k * kPlayerRecordSize), kPlayerRecordSize);
        bool bad = false;
        const Currency worth = RankingWorth(Val(RawTally(bytes, 3)), RawCash(bytes), price, bad);
        if (bad) damaged.push_back(first + k);
        table.push_back({RankingName(RawAlias(bytes)), worth});
      }
    }
  }
  if (!damaged.empty()) {
    std::multiset<std::string> before = DamagedBefore();
    std::vector<std::string> lines;
    for (int64_t r : damaged) {
      auto seen = before.find(table[static_cast<size_t>(r - 1)].Name);
      if (seen != before.end())
        before.erase(seen);
      else
        lines.push_back(DamagedRecordLogLine(r));
    }
    if (!lines.empty()) AppendGameLog(lines);
  }
  for (int i = 0; i < kFillerEntries; ++i) table.push_back({Padded(kFillerName), Currency()});
  return table;
}

}  // namespace

Currency PlayerWorth(const PlayerRecord& player, Currency sharePrice) {
  return WorthOf(TallyValue(player, 3), player.Cash, sharePrice);
}

Currency WorthOf(double shares, Currency cash, Currency sharePrice) {
  // The product is turned into CURRENCY first, then the cash is added and the sum rounded down.
  Currency product = Currency::FromDouble(shares * sharePrice.ToDouble());
  return Currency::FromDouble(Int(product.ToDouble() + cash.ToDouble()));
}

Currency RankingWorth(double shares, Currency cash, Currency sharePrice, bool& damaged) {
  damaged = false;
  try {
    return WorthOf(shares, cash, sharePrice);
  } catch (const RuntimeError& e) {
    if (e.number != 6) throw;
    damaged = true;
    return kDamagedWorth;
  }
}

// The selection sort's order in O(n log n). A tournament tree over the positions holds in every
// node the position of the leftmost largest worth below it; positions already placed leave the
// tree. Each step takes the root (the leftmost largest worth of the unsorted tail, which is what
// the selection sort's strictly-greater scan finds), swaps it with the first unsorted position as
// the selection sort does, and updates the two leaves that changed.
void SortRanking(std::vector<RankEntry>& table) {
  const size_t n = table.size();
  if (n < 2) return;
  constexpr size_t kNone = SIZE_MAX;
  size_t leaves = 1;
  while (leaves < n) leaves <<= 1;
  std::vector<size_t> tree(2 * leaves, kNone);
  // Every position of the left subtree lies before every position of the right one: the right
  // wins only when strictly greater, so ties go to the leftmost.
  auto winner = [&](size_t left, size_t right) {
    if (left == kNone) return right;
    if (right == kNone) return left;
    return table[right].Worth > table[left].Worth ? right : left;
  };
  auto replay = [&](size_t node) {
    for (node /= 2; node >= 1; node /= 2) tree[node] = winner(tree[2 * node], tree[2 * node + 1]);
  };
  for (size_t i = 0; i < n; ++i) tree[leaves + i] = i;
  for (size_t node = leaves - 1; node >= 1; --node)
    tree[node] = winner(tree[2 * node], tree[2 * node + 1]);
  for (size_t i = 0; i + 1 < n; ++i) {
    const size_t best = tree[1];
    std::swap(table[i], table[best]);
    tree[leaves + i] = kNone;
    replay(leaves + i);
    if (best != i) replay(leaves + best);  // the entry moved there keeps its leaf, a new worth
  }
}

std::string RankingLine(std::string_view name, Currency worth) {
  return FieldText(name) + "," + FieldNum(worth);
}

std::vector<RankEntry> ReadRanking(std::string_view file, int64_t count) {
  FieldReader in(file);
  std::vector<RankEntry> table;
  while (count < 0 ? !in.AtEnd() : static_cast<int64_t>(table.size()) < count) {
    RankEntry e;
    e.Name = Padded(in.Text());
    e.Worth = in.Money();
    table.push_back(std::move(e));
  }
  return table;
}

std::string ColourBulletinText(const std::vector<RankEntry>& ranks, const ScoreFile& score) {
  FileText t;
  t.Line(kEsc + "[40m" + kEsc + "[2J");
  t.Line(kEsc + "[1H" + kEsc + "[2H" + kEsc + "[21C" + kEsc + "[0;1;36mBrindloxs! Top Ten Players!");
  t.Line(kEsc + "[3H" + kEsc + "[21C" + kEsc + "[31m" + Rule(27));
  t.Line(kEsc + "[4H" + kEsc + "[16C" + kEsc + "[36mPlayers Name" + kEsc + "[6CCurrent Cash!");
  t.Line(kEsc + "[5H" + kEsc + "[13C" + kEsc + "[31m" + Rule(50));
  for (int k = 1; k <= 10; ++k) {
    const RankEntry& e = ranks[k - 1];
    std::string rest = kEsc + "[37m" + ScreenSafe(Padded(e.Name)) + "  " + Money(e.Worth);
    if (k < 10) {
      t.Line(kEsc + "[" + std::to_string(k + 5) + "H" + kEsc + "[10C" + kEsc + "[36m" +
             std::to_string(k) + ".] " + rest);
    } else {
      t.Line(kEsc + "[15H" + kEsc + "[9C" + kEsc + "[36m10.] " + rest);
    }
  }
  t.Line(kEsc + "[16H");
  t.Line(kEsc + "[17H" + kEsc + "[9C" + kEsc + "[36mHigh Score: " + Money(score.HighScore) +
         " by " + ScreenSafe(TrimRight(score.HighName)) + " on " + ScreenSafe(score.HighDate));
  t.Line(kEsc + "[18H" + kEsc + "[9C" + kEsc + "[36mLast Month's: " +
         Money(score.LastMonthScore) + " by " + ScreenSafe(TrimRight(score.LastMonthName)));
  t.Line(kEsc + "[19H" + kEsc + "[20H" + kEsc + "[11C" + kEsc + "[36mBulletin Updated On: " +
         kEsc + "[37m" + TodayText() + kEsc + "[21H" + kEsc + "[0m");
  return t.str();
}

std::string PlainBulletinText(const std::vector<RankEntry>& ranks, const ScoreFile& score) {
  FileText t;
  t.Line("");
  t.Line(std::string(21, ' ') + "Brindloxs! Top Ten Players!");
  t.Line(std::string(21, ' ') + Rule(27));
  t.Line("                Players Name      Current Cash!");
  t.Line(std::string(13, ' ') + Rule(50));
  for (int k = 1; k <= 10; ++k) {
    const RankEntry& e = ranks[k - 1];
    std::string number = std::to_string(k) + ".] ";
    t.Line(std::string(k < 10 ? 10 : 9, ' ') + number + ScreenSafe(Padded(e.Name)) + "  " + Money(e.Worth));
  }
  t.Line("");
  t.Line("           High Score: " + Money(score.HighScore) + " by " +
         ScreenSafe(TrimRight(score.HighName)) + " on " + ScreenSafe(score.HighDate));
  t.Line("           Last Month's: " + Money(score.LastMonthScore) + " by " +
         ScreenSafe(score.LastMonthName));
  t.Line("           Bulletin Updated On: " + TodayText());
  t.Line("");
  return t.str();
}

void BULLETIN() {
  try {
    // 1-2: the score values, the two bulletin paths and the share price.
    ScoreFile score = ReadScoreFile();
    std::string colourPath, monoPath;
    ReadBulletinPaths(colourPath, monoPath);
    Currency price = ReadSharePrice();

    // One node at a time rewrites the ranking file and the bulletins.
    GameLock lock(LockId::kRankingFile);

    // 3-7: one entry per player, then the fillers, sorted and written. The entries are made as
    // the file's read-back would give them (names padded to 20), so the file is written once.
    std::vector<RankEntry> table = RankPlayers(price);
    SortRanking(table);
    std::string sorted;
    sorted.reserve(table.size() * 36);
    for (const RankEntry& e : table) AppendRankingLine(sorted, e.Name, e.Worth);
    WriteWholeFile(kRankingFileName, sorted);

    // 8-9: the colour bulletin twice, then the plain one ("NONE" is a file name like another).
    // An empty player file leaves the nine fillers: rank 10 is then shown blank with worth 0.
    while (table.size() < 10) table.push_back({Padded(""), Currency()});
    const std::string colour = ColourBulletinText(table, score);
    // The sysop's paths are created as typed: the host looks for the names under that spelling.
    WriteWholeFile(colourPath, colour, /*lower_new=*/false);
    WriteWholeFile(kLocalBulletinFileName, colour);
    WriteWholeFile(monoPath, PlainBulletinText(table, score), /*lower_new=*/false);
  } catch (RuntimeError& e) {
    if (e.location == 0) e.location = kBulletinLocation;
    throw;
  }
}

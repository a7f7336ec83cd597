// CHKFILE: the start-up check that creates every missing state file with its defaults.
#include "game/chkfile.h"

#include <map>
#include <string>
#include <vector>

#include "data/settings.h"
#include "data/state_files.h"
#include "data/values.h"
#include "platform/files.h"
#include "platform/rnd.h"

namespace {

// A rewrite's temporary file this old is a crash's leftover, never another node's live one.
constexpr int64_t kLeftoverAgeSeconds = 3600;

// The files this check makes when they are missing. An empty one is made again like a missing
// one: a power cut on a system without durable rewrites could leave any of them empty, and every
// later start would stop on it.
const char* const kMadeWhenMissing[] = {
    kPlayCountFileName,    kTodayFileName,        kScroungeTotalFileName,
    kStockSetFileName,     kSharePriceFileName,   kStockHistoryFileName,
    kRankingFileName,      kStoresFileName,       "makeup.dat",
};

// The length of each file of the check (-1 when missing), looked at once; the lines for the game
// log about the empty ones.
std::vector<std::string> EmptyLogLines(std::map<std::string, int64_t>& lengths) {
  std::vector<std::string> lines;
  for (const char* f : kMadeWhenMissing) {
    lengths[f] = FileLength(f);
    if (lengths[f] == 0) lines.push_back(EmptyFileLogLine(f));
  }
  return lines;
}

}  // namespace

void CHKFILE() {
  RemoveLeftoverTemporaries(".", kLeftoverAgeSeconds);
  std::map<std::string, int64_t> lengths;
  const std::vector<std::string> emptied = EmptyLogLines(lengths);
  // A file seen with something in it needs no second look, nor the lock under which a missing
  // one is made: nothing but a reset empties a file, and a reset after the look is one after
  // the check either way.
  auto had = [&lengths](const char* f) { return lengths[f] > 0; };
  Randomize();
  CountGameStart();
  if (!had(kTodayFileName)) CreateTodayFileIfMissing();
  // A fresh market starts today; a stock.set lost on its own gets the old date below, so the
  // next maintenance moves the price.
  if (!had(kScroungeTotalFileName) && CreateScroungeTotalIfMissing())
    WriteStockSetDate(TodayText());
  if (!had(kStockSetFileName) && FileMissingOrEmpty(kStockSetFileName))
    WriteStockSetDate(kOldStockDate);
  if (!had(kSharePriceFileName) && FileMissingOrEmpty(kSharePriceFileName))
    WriteSharePrice(Currency::Whole(kStartSharePrice));
  if (!had(kStockHistoryFileName) && FileMissingOrEmpty(kStockHistoryFileName))
    RewriteStockHistory(Currency::Whole(kStartSharePrice));
  if (!had(kRankingFileName)) CreateRankingFileIfMissing();
  if (!had(kStoresFileName) && FileMissingOrEmpty(kStoresFileName)) WriteRandomStoreRates();
  if (!had("makeup.dat")) EnsureMaxBankedFile();
  if (!emptied.empty()) AppendGameLog(emptied);
}

// CHKFILE: the start-up check that creates every missing state file with its defaults.
#include "game/chkfile.h"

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

std::vector<std::string> EmptyLogLines() {
  std::vector<std::string> lines;
  for (const char* f : kMadeWhenMissing)
    if (FileLength(f) == 0) lines.push_back(EmptyFileLogLine(f));
  return lines;
}

}  // namespace

void CHKFILE() {
  RemoveLeftoverTemporaries(".", kLeftoverAgeSeconds);
  const std::vector<std::string> emptied = EmptyLogLines();
  Randomize();
  CountGameStart();
  CreateTodayFileIfMissing();
  // A fresh market starts today; a stock.set lost on its own gets the old date below, so the
  // next maintenance moves the price.
  if (CreateScroungeTotalIfMissing()) WriteStockSetDate(TodayText());
  if (FileMissingOrEmpty(kStockSetFileName)) WriteStockSetDate(kOldStockDate);
  if (FileMissingOrEmpty(kSharePriceFileName)) WriteSharePrice(Currency::Whole(kStartSharePrice));
  if (FileMissingOrEmpty(kStockHistoryFileName))
    RewriteStockHistory(Currency::Whole(kStartSharePrice));
  CreateRankingFileIfMissing();
  if (FileMissingOrEmpty(kStoresFileName)) WriteRandomStoreRates();
  EnsureMaxBankedFile();
  if (!emptied.empty()) AppendGameLog(emptied);
}

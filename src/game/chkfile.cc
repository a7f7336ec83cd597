// CHKFILE: the start-up check that creates every missing state file with its defaults.
#include "game/chkfile.h"

#include "data/settings.h"
#include "data/state_files.h"
#include "data/values.h"
#include "platform/files.h"
#include "platform/rnd.h"

void CHKFILE() {
  Randomize();
  CountGameStart();
  CreateTodayFileIfMissing();
  // A fresh market starts today; a stock.set lost on its own gets the old date below, so the
  // next maintenance moves the price.
  if (CreateScroungeTotalIfMissing()) WriteStockSetDate(TodayText());
  if (!FileExists(kStockSetFileName)) WriteStockSetDate(kOldStockDate);
  if (!FileExists(kSharePriceFileName)) WriteSharePrice(Currency::Whole(kStartSharePrice));
  if (!FileExists(kStockHistoryFileName))
    RewriteStockHistory(Currency::Whole(kStartSharePrice));
  CreateRankingFileIfMissing();
  if (!FileExists(kStoresFileName)) WriteRandomStoreRates();
  EnsureMaxBankedFile();
}

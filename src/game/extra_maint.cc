// EXTRA "MAINT": the daily maintenance — today.dat, new store rates, the banking pass with the
// make-up scrounges and the interest, the share move, and the bulletins.
#include <algorithm>
#include <cstdint>
#include <string>

#include "data/item_db.h"
#include "data/player_file.h"
#include "data/settings.h"
#include "data/state_files.h"
#include "data/values.h"
#include "door/door.h"
#include "game/extra.h"
#include "messages/bulletin.h"
#include "messages/message_file.h"
#include "platform/file_step.h"
#include "platform/files.h"
#include "platform/lock.h"
#include "platform/rnd.h"
#include "platform/runtime_error.h"

namespace {

const Currency kShareDrawLimit = Currency::Whole(10000);
constexpr int kDrawsSmallTotal = 90;
constexpr int kDrawsLargeTotal = 30;

// Step 5 for one record's bytes: leftovers, make-up and interest, all in CURRENCY as the bank
// is; the interest earned (0 for none). Only the fields used are decoded and changed.
Currency BankSums(std::string& bytes, Currency cap, double share, int64_t todayNumber) {
  Currency banked = ValCurrency(RawTally(bytes, 5));
  const Currency leftover = RawScroungesToday(bytes);
  if (leftover.raw > 0) {
    banked += leftover;
    SetRawScroungesToday(bytes, Currency());
    if (banked > cap) banked = cap;
  }
  // A LastPlayed that is no date counts as played today: no make-up, the rest banked as usual.
  int64_t lastNumber = todayNumber;
  if (!DateNumber(RawLastPlayed(bytes), lastNumber)) lastNumber = todayNumber;
  if (todayNumber - lastNumber >= 2) {
    banked += Currency::FromDouble(Int(3.0 * RawHelpers(bytes) + 10));
    if (banked > cap) banked = cap;
  }
  Currency interest;
  if (share > 0 && banked < cap) {
    interest = Currency::FromDouble(Int(banked.ToDouble() * share));
    banked += interest;
    if (banked >= cap) banked = cap;
  }
  SetRawTally(bytes, 5, banked);
  return interest;
}

// A record whose bank holds a number beyond CURRENCY (a damaged Tally(5) such as "1E300"), or
// whose sums would leave that range, is left as it is: one damaged record must not stop the
// maintenance of every player on every day until the sysop mends it.
Currency BankOne(std::string& bytes, Currency cap, double share, int64_t todayNumber) {
  std::string changed = bytes;
  try {
    const Currency interest = BankSums(changed, cap, share, todayNumber);
    bytes = changed;
    return interest;
  } catch (const RuntimeError& e) {
    if (e.number != 6) throw;
    return Currency();
  }
}

// Step 5: every record's leftovers, make-up and interest, with the interest messages.
void BankingPass() {
  EnsureMaxBankedFile();
  const Currency cap = ReadMaxBanked();
  SysopSettings settings;
  ReadMaintenanceSettings(settings);
  // rate / 100 is a 32-bit quotient, as the rate itself is.
  const Single rate = settings.BankInterest;
  const double share = rate > 0 ? static_cast<double>(static_cast<Single>(rate / 100.0f)) : 0;
  const std::string today = TodayText();
  const std::string earnedOn = " scrounges on " + today;
  int64_t todayNumber = 0;
  DateNumber(today, todayNumber);

  // The pass runs inside the maintenance's step, which holds every record and the messages lock
  // until its commit: the records are read and written in blocks, and a message file missing in
  // every usual spelling is looked up in one listing of the game directory for the whole pass
  // (every creator of a message file holds the messages lock). Message files are created in
  // lower case: that spelling is asked for, so that the look-up finds it at once.
  constexpr int64_t kRecordsPerBlock = 256;
  GameLock messages(LockId::kMessages);
  DirectoryListing gameDir;
  PlayerFile file;
  file.Open();
  std::string old, now;
  for (int64_t first = 1, count = file.Count(); first <= count; first += kRecordsPerBlock) {
    const int64_t got = file.ReadMany(first, std::min(kRecordsPerBlock, count - first + 1), old);
    now = old;
    for (int64_t k = 0; k < got; ++k) {
      std::string bytes = now.substr(static_cast<size_t>(k * kPlayerRecordSize), kPlayerRecordSize);
      const Currency interest = BankOne(bytes, cap, share, todayNumber);
      now.replace(static_cast<size_t>(k * kPlayerRecordSize), kPlayerRecordSize, bytes);
      if (interest.raw > 0) {
        AppendMessageEntry(std::to_string(first + k) + ".msg",
                           {"INTEREST EARNED: " + PrintForm(interest) + earnedOn}, &gameDir);
      }
    }
    file.raw().WriteBlock(first, old, now);
  }
  file.Close();
}

// INT(v / 1000) in CURRENCY: whole thousands of the total make the share price.
Currency Thousandth(Currency v) {
  constexpr int64_t kRawPerThousand = 1000 * 10000;
  int64_t whole = v.raw / kRawPerThousand;
  if (v.raw % kRawPerThousand < 0) --whole;  // toward minus infinity
  return Currency::Whole(whole);
}

// Step 7: the share move from the total scrounged plus 90 (or 30) random database prices.
void ShareMove() {
  // Scrounging adds to vorntot.dat under this lock; holding it from the read to the reset keeps
  // a visit's total from being lost in between.
  GameLock lock(LockId::kScroungeTotal);
  Currency total = ReadScroungeTotal();
  AppendGameLog(ShareMoveLogStart(Thousandth(total)));
  const int draws = total <= kShareDrawLimit ? kDrawsSmallTotal : kDrawsLargeTotal;
  Currency upward;
  for (int i = 0; i < draws; ++i) {
    // An empty database has nothing to draw: such a draw adds nothing.
    int64_t n = DrawItemNumber();
    if (n <= 0) continue;
    const Currency price = ReadItem(n).Price;
    upward += price;
    total = Int(total + price);
  }
  const Currency price = Thousandth(total);
  AppendGameLog(ShareMoveLogEnd(Thousandth(upward), price));
  ResetScroungeTotal();
  WriteSharePrice(price);
  AppendStockHistory(price);
}

}  // namespace

void DailyMaintenance() {
  try {
    GameLock lock(LockId::kMaintenance);
    StepLocks locks;  // everything the step changes, from before it reads until its commit
    Randomize();
    ReadScoreFile();                                    // 2: a missing score file stops here
    const std::string today = TodayText();
    // One step: undone at the next start when a crash cuts it before the new LastMaintDate
    // (line 6 of the score file) is on disk, which is written last.
    FileStep step(StepKind::kUndo, "The daily maintenance of " + today, kScoreFileName, {6});
    ResetTodayFile();                                   // 3
    WriteRandomStoreRates();                            // 4
    if (!NoMakeupDays()) BankingPass();                 // 5
    UpdateScoreFile([&](ScoreFile& s) { s.LastMaintDate = today; });  // 6
    if (ReadStockSetDate() != today) ShareMove();       // 7
    BULLETIN();                                         // 8
    step.Commit();
  } catch (RuntimeError& e) {
    if (e.location == 0) e.location = kExtraLocation;
    throw;
  }
}

void PrintMaintenanceBanner() {
  DoorPrint(" LUCKY YOU! Running Maintenance.....%{Please Wait{ ",
            {.bg = kBlue, .row = 5, .col = 1, .centre = true, .colourCodes = true});
}

void ExtraMaint() {
  // The caller sees the line before the wait for the maintenance lock: nothing is written to
  // the caller while a game lock is held.
  PrintMaintenanceBanner();                             // 1
  DoorFlushOutput();
  DailyMaintenance();
}

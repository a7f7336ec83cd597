// The day, market and store state files of the game directory, the game log, VERSION.TXT and the
// NOSTATUS.DAT flag: their readers, writers and default contents.
//
// Readers throw RuntimeError 53 when the file is missing and 62 when it ends before the value.
// Functions marked "locked" take the named GameLock themselves; a caller must not already hold
// the same lock (a second lock of the same byte from one process waits for itself).
#pragma once
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "data/values.h"

constexpr const char* kTodayFileName = "today.dat";
constexpr const char* kPlayCountFileName = "tplay.dat";
constexpr const char* kScroungeTotalFileName = "vorntot.dat";
constexpr const char* kSharePriceFileName = "vorntot.old";
constexpr const char* kStockHistoryFileName = "vorntot.hst";
constexpr const char* kStockSetFileName = "stock.set";
constexpr const char* kStoresFileName = "stores.dat";
constexpr const char* kGameLogFileName = "brindlox.log";
// Asked in the lower case it is created in: found with one call.
constexpr const char* kVersionFileName = "version.txt";
constexpr const char* kNoStatusFileName = "NOSTATUS.DAT";
constexpr const char* kRankingFileName = "brindlox.bul";

constexpr int kStoreCount = 20;

// today.dat: one line per entry into the door today, the first a placeholder.
// The placeholder written when the file is created: the field "NOBODY", quotes included.
void CreateTodayFile(std::string_view file = kTodayFileName);
// The same, only when the file is missing or empty, tested under the lock (locked: kTodayFile).
bool CreateTodayFileIfMissing(std::string_view file = kTodayFileName);
// Appends the caller's name as a text line (locked: kTodayFile).
void AppendTodayName(std::string_view name, std::string_view file = kTodayFileName);
// Lines equal to `name`, whole lines compared exactly. An empty file counts 0.
int CountTodayEntries(std::string_view name, std::string_view file = kTodayFileName);
// The entries-per-day check and the append as one step under kTodayFile (locked), so two nodes
// starting together cannot both pass on the last free entry. Returns the count found before this
// entry; appends `name` only when count < plays_per_day (`admitted` tells which).
int TodayEntryCheck(std::string_view name, Single plays_per_day, bool& admitted,
                    std::string_view file = kTodayFileName);
// The rewrite of the maintenance and the monthly reset: the single text line JOHN DOE (locked).
void ResetTodayFile(std::string_view file = kTodayFileName);

// tplay.dat: one field, the number of game starts.
// Creates the file with 0 when missing or empty, then reads, adds 1 and rewrites (locked:
// kPlayCount).
// Returns the new count.
Currency CountGameStart(std::string_view file = kPlayCountFileName);
Currency ReadTotalPlays(std::string_view file = kPlayCountFileName);

// vorntot.dat: one CURRENCY field, the total scrounged since the last share move.
Currency ReadScroungeTotal(std::string_view file = kScroungeTotalFileName);
// Read, add, rewrite (locked: kScroungeTotal). Returns the new total.
Currency AddToScroungeTotal(Currency amount, std::string_view file = kScroungeTotalFileName);
// Rewrites the file with the field 0 (locked: kScroungeTotal).
void ResetScroungeTotal(std::string_view file = kScroungeTotalFileName);
// Creates the file with the field 0 when it is missing or empty, tested under the lock (locked:
// kScroungeTotal); true when it was created.
bool CreateScroungeTotalIfMissing(std::string_view file = kScroungeTotalFileName);

// vorntot.old: one CURRENCY field, the share price.
constexpr int kStartSharePrice = 21;
Currency ReadSharePrice(std::string_view file = kSharePriceFileName);
void WriteSharePrice(Currency price, std::string_view file = kSharePriceFileName);

// vorntot.hst: "Stock prices on " + TodayText + " were " + FormatMoney(price), one line a price.
std::string StockHistoryLine(Currency price);
void AppendStockHistory(Currency price, std::string_view file = kStockHistoryFileName);
// Replaces the history with the one line of `price` (the monthly reset gives 21).
void RewriteStockHistory(Currency price, std::string_view file = kStockHistoryFileName);
// Every line of the history (the stock exchange shows them). Missing file: RuntimeError 53.
std::vector<std::string> ReadStockHistory(std::string_view file = kStockHistoryFileName);

// stock.set: one string field, the date the market was last (re)started.
constexpr const char* kOldStockDate = "01-01-94";
std::string ReadStockSetDate(std::string_view file = kStockSetFileName);
void WriteStockSetDate(std::string_view date, std::string_view file = kStockSetFileName);

// stores.dat: twenty number fields, the stores' buying rates in tens of percent (1 to 10).
// Index 1..20 is used; element 0 stays 0.
using StoreRates = std::array<Single, kStoreCount + 1>;
StoreRates ReadStoreRates(std::string_view file = kStoresFileName);
void WriteStoreRates(const StoreRates& rates, std::string_view file = kStoresFileName);
// Draws INT(RND * 10 + 1) for stores 1 to 20 in order and writes them.
StoreRates WriteRandomStoreRates(std::string_view file = kStoresFileName);

// brindlox.bul as created fresh: ten lines of the fields "NOBODY" and 0 with a comma between.
void WriteDefaultRankingFile(std::string_view file = kRankingFileName);
// The same when the file is missing or empty, tested under the lock (locked: kRankingFile).
bool CreateRankingFileIfMissing(std::string_view file = kRankingFileName);

// brindlox.log: each line starts with TodayText, a blank, TimeText.
std::string EntryLogLine(std::string_view user_name, std::string_view node_text);
std::string ExitLogLine(std::string_view user_name);
// The start-up check's note of a file it found empty and made again.
std::string EmptyFileLogLine(std::string_view file);
// The ranking's note of a player record whose worth does not fit a CURRENCY.
std::string DamagedRecordLogLine(int64_t record_number);
// The five lines of a share move: dollar-sign line, current price, upward adjustment, final price,
// dollar-sign line; the numbers in print form (" 5 ").
std::vector<std::string> ShareMoveLogLines(Currency before, Currency upward, Currency final_price);
// The first two and the last three of those lines, for a writer that draws items in between.
std::vector<std::string> ShareMoveLogStart(Currency before);
std::vector<std::string> ShareMoveLogEnd(Currency upward, Currency final_price);
// Appends lines, CR LF each, in one write (locked: kGameLog).
void AppendGameLog(const std::vector<std::string>& lines, std::string_view file = kGameLogFileName);
void LogEntry(std::string_view user_name, std::string_view node_text);
// A journal that a crash left of the maintenance or the monthly reset (brindlox.jnl) undone or
// finished, with one line in the game log saying which; nothing when there is none. Run at every
// start of the game and the utility before anything else touches the game directory.
void RecoverGameDirectory();
void LogExit(std::string_view user_name);

// VERSION.TXT: the one line "1.00", replaced at every start.
void WriteVersionFile(std::string_view file = kVersionFileName);
// NOSTATUS.DAT exists (any content).
bool NoStatusFile(std::string_view file = kNoStatusFileName);

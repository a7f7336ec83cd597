// The day, market and store state files, the game log, VERSION.TXT and NOSTATUS.DAT.
#include "data/state_files.h"

#include "platform/file_step.h"
#include "platform/files.h"
#include "platform/lock.h"
#include "platform/rnd.h"
#include "platform/runtime_error.h"

namespace {

void WriteOneLine(std::string_view file, std::string_view line) {
  WriteWholeFile(file, FileText().Line(line).str());
}

Currency ReadOneMoney(std::string_view file) {
  FieldReader in(file);
  return in.Money();
}

void WriteOneMoney(std::string_view file, Currency v) { WriteOneLine(file, FieldNum(v)); }

std::string Stamp() { return TodayText() + " " + TimeText() + " "; }

std::string DollarLine() { return Stamp() + std::string(45, '$'); }

// Takes no lock itself, so TodayEntryCheck can call it while holding kTodayFile. A missing file is
// an error here, not a count of 0.
int CountEqualLines(std::string_view name, std::string_view file) {
  std::optional<std::string> text = ReadWholeFile(file);
  if (!text) throw RuntimeError(53, 0, std::string(file) + " not found");
  int count = 0;
  for (const std::string& line : SplitLines(*text))
    if (line == name) ++count;
  return count;
}

}  // namespace

// today.dat

void CreateTodayFile(std::string_view file) { WriteOneLine(file, FieldText("NOBODY")); }

bool CreateTodayFileIfMissing(std::string_view file) {
  // The test has to be inside the lock: otherwise two nodes could both find the file missing, and
  // the second creation would wipe a name appended after the first.
  GameLock lock(LockId::kTodayFile);
  if (!FileMissingOrEmpty(file)) return false;
  CreateTodayFile(file);
  return true;
}

void AppendTodayName(std::string_view name, std::string_view file) {
  GameLock lock(LockId::kTodayFile);
  AppendToFile(file, FileText().Line(name).str());
}

int CountTodayEntries(std::string_view name, std::string_view file) {
  return CountEqualLines(name, file);
}

int TodayEntryCheck(std::string_view name, Single plays_per_day, bool& admitted,
                    std::string_view file) {
  GameLock lock(LockId::kTodayFile);
  int count = CountEqualLines(name, file);
  // Compared as doubles so that a fractional limit keeps its fraction: with 2.5 the counts 0, 1
  // and 2 are admitted, three entries; with 0 nobody is.
  admitted = static_cast<double>(count) < static_cast<double>(plays_per_day);
  // Appends directly, because AppendTodayName would ask for the lock already held here and wait
  // for itself.
  if (admitted) AppendToFile(file, FileText().Line(name).str());
  return count;
}

void ResetTodayFile(std::string_view file) {
  GameLock lock(LockId::kTodayFile);
  WriteOneLine(file, "JOHN DOE");
}

// tplay.dat

Currency CountGameStart(std::string_view file) {
  GameLock lock(LockId::kPlayCount);
  // Writing 0 first keeps ReadOneMoney from throwing in a new game directory; the first start then
  // returns 1.
  if (FileMissingOrEmpty(file)) WriteOneMoney(file, Currency());
  Currency count = ReadOneMoney(file) + Currency::Whole(1);
  WriteOneMoney(file, count);
  return count;
}

Currency ReadTotalPlays(std::string_view file) { return ReadOneMoney(file); }

// vorntot.dat

Currency ReadScroungeTotal(std::string_view file) { return ReadOneMoney(file); }

Currency AddToScroungeTotal(Currency amount, std::string_view file) {
  GameLock lock(LockId::kScroungeTotal);
  // Unlike CountGameStart this does not create the file, so CreateScroungeTotalIfMissing or a
  // reset must have run before; a missing file throws and the amount is not recorded.
  Currency total = ReadOneMoney(file) + amount;
  WriteOneMoney(file, total);
  return total;
}

void ResetScroungeTotal(std::string_view file) {
  // Nothing is read, but the lock is still needed: a reset between the read and the write of
  // AddToScroungeTotal would be undone when the old total plus the amount is written.
  GameLock lock(LockId::kScroungeTotal);
  WriteOneMoney(file, Currency());
}

bool CreateScroungeTotalIfMissing(std::string_view file) {
  GameLock lock(LockId::kScroungeTotal);
  if (!FileMissingOrEmpty(file)) return false;
  WriteOneMoney(file, Currency());
  return true;
}

// vorntot.old

Currency ReadSharePrice(std::string_view file) { return ReadOneMoney(file); }

// Takes no lock, so a caller that works out the new price from ReadSharePrice has to keep other
// writers out itself.
void WriteSharePrice(Currency price, std::string_view file) { WriteOneMoney(file, price); }

// vorntot.hst

std::string StockHistoryLine(Currency price) {
  return "Stock prices on " + TodayText() + " were " + FormatMoney(price);
}

void AppendStockHistory(Currency price, std::string_view file) {
  AppendToFile(file, FileText().Line(StockHistoryLine(price)).str());
}

void RewriteStockHistory(Currency price, std::string_view file) {
  WriteOneLine(file, StockHistoryLine(price));
}

std::vector<std::string> ReadStockHistory(std::string_view file) {
  std::optional<std::string> text = ReadWholeFile(file);
  if (!text) throw RuntimeError(53, 0, std::string(file) + " not found");
  return SplitLines(*text);
}

// stock.set

std::string ReadStockSetDate(std::string_view file) {
  FieldReader in(file);
  return in.Text();
}

void WriteStockSetDate(std::string_view date, std::string_view file) {
  WriteOneLine(file, FieldText(date));
}

// stores.dat

StoreRates ReadStoreRates(std::string_view file) {
  FieldReader in(file);
  StoreRates rates{};
  for (int s = 1; s <= kStoreCount; ++s) rates[s] = static_cast<Single>(in.Number());
  return rates;
}

void WriteStoreRates(const StoreRates& rates, std::string_view file) {
  FileText t;
  for (int s = 1; s <= kStoreCount; ++s) t.Line(FieldNumSingle(rates[s]));
  WriteWholeFile(file, t.str());
}

StoreRates WriteRandomStoreRates(std::string_view file) {
  StoreRates rates{};
  // Int cuts off the fraction: a draw of 0 gives 1, and 0.99 gives 10.9 and so 10. With one draw a
  // store, the loop order decides which store gets which number.
  for (int s = 1; s <= kStoreCount; ++s)
    rates[s] = static_cast<Single>(Int(static_cast<double>(RND()) * 10 + 1));
  WriteStoreRates(rates, file);
  return rates;
}

// brindlox.bul

void WriteDefaultRankingFile(std::string_view file) {
  FileText t;
  for (int i = 0; i < 10; ++i) t.Line(FieldText("NOBODY") + "," + FieldNum(Currency()));
  WriteWholeFile(file, t.str());
}

bool CreateRankingFileIfMissing(std::string_view file) {
  // WriteDefaultRankingFile takes no lock itself, which is why it can be called below while this
  // one is held.
  GameLock lock(LockId::kRankingFile);
  if (!FileMissingOrEmpty(file)) return false;
  WriteDefaultRankingFile(file);
  return true;
}

// brindlox.log

std::string EntryLogLine(std::string_view user_name, std::string_view node_text) {
  return Stamp() + std::string(user_name) + " entered the game. NODE:" + std::string(node_text);
}

void RecoverGameDirectory() {
  // The recovery runs first and its note is stamped and logged afterwards; when it returns no
  // line, the log is not touched.
  if (const std::optional<std::string> line = RecoverUnfinishedStep()) AppendGameLog({Stamp() + *line});
}

std::string ExitLogLine(std::string_view user_name) {
  return Stamp() + std::string(user_name) + " EXITS the game.";
}

std::string EmptyFileLogLine(std::string_view file) {
  return Stamp() + std::string(file) + " was empty and is made again with its defaults.";
}

std::string DamagedRecordLogLine(int64_t record_number) {
  return Stamp() + "Player record " + std::to_string(record_number) +
         " is damaged: its worth does not fit and is ranked as the largest amount.";
}

// The stamps are taken when this and ShareMoveLogEnd are called, so a writer that calls them apart
// gets the time of each part.
std::vector<std::string> ShareMoveLogStart(Currency before) {
  return {DollarLine(), Stamp() + "Current Stock Price: $" + PrintForm(before)};
}

std::vector<std::string> ShareMoveLogEnd(Currency upward, Currency final_price) {
  return {Stamp() + "Stocks Adjusted Upward: $" + PrintForm(upward),
          Stamp() + "Final Stock Price: $" + PrintForm(final_price), DollarLine()};
}

std::vector<std::string> ShareMoveLogLines(Currency before, Currency upward,
                                           Currency final_price) {
  std::vector<std::string> lines = ShareMoveLogStart(before);
  // The vector from ShareMoveLogEnd is a temporary that lives until the loop ends, so its strings
  // can be moved out: 2 lines plus 3 give the five.
  for (std::string& l : ShareMoveLogEnd(upward, final_price)) lines.push_back(std::move(l));
  return lines;
}

void AppendGameLog(const std::vector<std::string>& lines, std::string_view file) {
  FileText t;
  for (const std::string& l : lines) t.Line(l);
  // The text is put together before the lock is taken, so other nodes wait only for the append
  // itself. One append keeps the lines of a call together.
  GameLock lock(LockId::kGameLog);
  AppendToFile(file, t.str());
}

// The line gets its stamp before AppendGameLog waits for the lock, so when several nodes write at
// once the times in the log can be slightly out of order.
void LogEntry(std::string_view user_name, std::string_view node_text) {
  AppendGameLog({EntryLogLine(user_name, node_text)});
}

void LogExit(std::string_view user_name) { AppendGameLog({ExitLogLine(user_name)}); }

// VERSION.TXT and NOSTATUS.DAT

void WriteVersionFile(std::string_view file) { WriteOneLine(file, "1.00"); }

bool NoStatusFile(std::string_view file) { return FileExists(file); }

// The player file brindlox.ply: 1711-byte PlayerRecords, numbered from 1, no header.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "data/values.h"
#include "platform/files.h"

constexpr int kPlayerRecordSize = 1711;
constexpr const char* kPlayerFileName = "brindlox.ply";

struct PlayerRecord {
  std::string RealName;        // STRING*50 at 0
  std::string Alias;           // STRING*20 at 50
  Currency Cash;               // at 70
  std::string LastPlayed;      // STRING*10 at 78
  Currency ScroungesToday;     // at 88
  int32_t Bargain = 0, Kismet = 0, Scrounge = 0, Charisma = 0, Pilfer = 0, Helpers = 0;  // 96..119
  std::array<std::string, 11> Tally;          // 11 x STRING*10 at 120
  std::array<std::string, 31> ItemName;       // 31 x STRING*30 at 230
  std::array<int32_t, 31> ItemCondition{};    // at 1160
  std::array<Currency, 31> ItemValue{};       // at 1284
  int32_t HelperSearches = 0;                 // at 1532
  std::string Node;                           // STRING*3 at 1536
  std::array<int32_t, 21> BadBargains{};      // at 1539
  std::array<int32_t, 21> StoreSales{};       // at 1623
  int32_t AttacksLeft = 0;                    // at 1707
};

// Field by field, little-endian, text fields padded with blanks and cut to their width.
// Decoding keeps text fields at their full padded width (as the file holds them).
std::string EncodePlayer(const PlayerRecord& r);
PlayerRecord DecodePlayer(std::string_view bytes);  // bytes.size() == kPlayerRecordSize

// Tally(i) read with the text-to-number rule.
double TallyValue(const PlayerRecord& r, int i);
// Tally(i) := number in text form (leading blank for >= 0).
void SetTally(PlayerRecord& r, int i, double v);
void SetTally(PlayerRecord& r, int i, Currency v);
bool SlotEmpty(const PlayerRecord& r, int i);       // ItemName(i) trimmed == "EMPTY"
int ItemCount(const PlayerRecord& r);               // occupied slots 1..30
void EmptySlot(PlayerRecord& r, int i);

// A few fields read from, or changed in, a record's bytes without decoding the rest: for the
// passes over every player (the ranking, the daily banking), which leave every other byte of a
// record as it is.
std::string_view RawAlias(std::string_view bytes);
std::string_view RawLastPlayed(std::string_view bytes);
std::string_view RawTally(std::string_view bytes, int i);
Currency RawCash(std::string_view bytes);
Currency RawScroungesToday(std::string_view bytes);
int32_t RawHelpers(std::string_view bytes);
void SetRawScroungesToday(std::string& bytes, Currency v);
void SetRawTally(std::string& bytes, int i, double v);  // as SetTally
void SetRawTally(std::string& bytes, int i, Currency v);

// The creation values of a new player (stats left 0: the creation dialogue rolls them).
PlayerRecord NewPlayer(std::string_view real_name, std::string_view alias, std::string_view node,
                       double attacks_per_day);

// The open player file. Throws RuntimeError on read/write failure.
class PlayerFile {
 public:
  void Open(std::string_view name = kPlayerFileName);
  void Close();
  bool IsOpen() const { return file_.IsOpen(); }
  int64_t Count() const;
  PlayerRecord Read(int64_t n) const;
  void Write(int64_t n, const PlayerRecord& r);
  // Record n's bytes as they stand (into `out`, whose buffer is reused; RuntimeError 62 beyond
  // the end), and written back whole.
  void ReadBytes(int64_t n, std::string& out) const;
  void WriteBytes(int64_t n, std::string_view bytes) { file_.Write(n, bytes); }
  // Records first .. first + count - 1, as many of them as there are, read with few reads into
  // `out` one after another; the number read.
  int64_t ReadMany(int64_t first, int64_t count, std::string& out) const;
  int64_t Append(const PlayerRecord& r);                 // writes as Count() + 1, returns n
  int64_t FindByRealName(std::string_view name) const;   // 0 when none; first match
  int64_t FindByAlias(std::string_view alias) const;     // trailing blanks trimmed; 0 when none
  RecordFile& raw() { return file_; }
 private:
  RecordFile file_;
};

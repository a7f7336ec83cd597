// The player file brindlox.ply: 1711-byte records encoded field by field, little-endian.
#include "data/player_file.h"

#include <cmath>

#include "platform/runtime_error.h"

namespace {

// The offsets form a chain in which a field starts where the one before it ends, so changing a
// width moves what follows and kPlayerRecordSize too. For example, kTallyAt 120 plus 11 cells of
// 10 gives kItemNameAt 230, 31 cells of 30 more give kConditionAt 1160, and kAttacksLeftAt 1707
// plus 4 bytes ends the record at 1711.
constexpr int kRealNameAt = 0, kAliasAt = 50, kCashAt = 70, kLastPlayedAt = 78;
constexpr int kScroungesAt = 88, kStatsAt = 96, kTallyAt = 120, kItemNameAt = 230;
constexpr int kConditionAt = 1160, kValueAt = 1284, kHelperSearchesAt = 1532, kNodeAt = 1536;
constexpr int kBadBargainsAt = 1539, kStoreSalesAt = 1623, kAttacksLeftAt = 1707;
constexpr int kTallyWidth = 10, kItemNameWidth = 30;

// Replaces exactly `width` bytes with `width` bytes, so `out` keeps its length and the later
// offsets stay valid.
void PutText(std::string& out, int at, std::string_view s, int width) {
  std::string field(s.substr(0, static_cast<size_t>(width)));
  field.resize(static_cast<size_t>(width), ' ');
  out.replace(static_cast<size_t>(at), static_cast<size_t>(width), field);
}

void PutLong(std::string& out, int at, int32_t v) {
  // Going through uint32_t makes the shifts work on the bit pattern of negative values too: 2000
  // is stored as D0 07 00 00, -1 as four FF bytes.
  uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) out[static_cast<size_t>(at + i)] = static_cast<char>((u >> (8 * i)) & 0xFF);
}

void PutCurrency(std::string& out, int at, Currency v) {
  uint64_t u = static_cast<uint64_t>(v.raw);
  for (int i = 0; i < 8; ++i) out[static_cast<size_t>(at + i)] = static_cast<char>((u >> (8 * i)) & 0xFF);
}

std::string GetText(std::string_view in, int at, int width) {
  return std::string(in.substr(static_cast<size_t>(at), static_cast<size_t>(width)));
}

int32_t GetLong(std::string_view in, int at) {
  uint32_t u = 0;
  // The cast to uint8_t must come before the widening: where char is signed, a byte D0 would
  // otherwise extend to FFFFFFD0 and fill the higher bytes with ones.
  for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(static_cast<uint8_t>(in[static_cast<size_t>(at + i)])) << (8 * i);
  return static_cast<int32_t>(u);
}

Currency GetCurrency(std::string_view in, int at) {
  uint64_t u = 0;
  for (int i = 0; i < 8; ++i) u |= static_cast<uint64_t>(static_cast<uint8_t>(in[static_cast<size_t>(at + i)])) << (8 * i);
  return Currency::FromRaw(static_cast<int64_t>(u));
}

// CINT: nearest whole number, halves to the even neighbour.
int32_t RoundHalfEven(double v) {
  // floor keeps diff between 0 and 1 for negative values as well: 2.5 gives lower 2, even, so 2;
  // 3.5 gives lower 3, odd, so 4; -2.5 gives lower -3, odd, so -2.
  double lower = std::floor(v);
  double diff = v - lower;
  double r = lower;
  if (diff > 0.5 || (diff == 0.5 && std::fmod(lower, 2.0) != 0)) r = lower + 1;
  // Results beyond the int32_t limits are pinned before the cast, which is undefined for a double
  // that does not fit.
  if (r > 2147483647.0) return 2147483647;
  if (r < -2147483648.0) return -2147483647 - 1;
  return static_cast<int32_t>(r);
}

}  // namespace

std::string EncodePlayer(const PlayerRecord& r) {
  // The zero fill settles element 0 of the number arrays, which the loops below skip. Whatever a
  // file held there is lost by decoding and encoding again, unlike a change made through the
  // SetRaw functions.
  std::string out(kPlayerRecordSize, '\0');
  PutText(out, kRealNameAt, r.RealName, 50);
  PutText(out, kAliasAt, r.Alias, 20);
  PutCurrency(out, kCashAt, r.Cash);
  PutText(out, kLastPlayedAt, r.LastPlayed, 10);
  PutCurrency(out, kScroungesAt, r.ScroungesToday);
  // This is the file order and must match the pointer list in DecodePlayer; RawHelpers also relies
  // on Helpers being the sixth number, at 96 + 20 = 116.
  const int32_t stats[] = {r.Bargain, r.Kismet, r.Scrounge, r.Charisma, r.Pilfer, r.Helpers};
  for (int i = 0; i < 6; ++i) PutLong(out, kStatsAt + 4 * i, stats[i]);
  // Element 0 of every array is unused: written as blanks or zeros.
  PutText(out, kTallyAt, "", kTallyWidth);
  for (int i = 1; i <= 10; ++i) PutText(out, kTallyAt + kTallyWidth * i, r.Tally[i], kTallyWidth);
  PutText(out, kItemNameAt, "", kItemNameWidth);
  for (int i = 1; i <= 30; ++i) {
    PutText(out, kItemNameAt + kItemNameWidth * i, r.ItemName[i], kItemNameWidth);
    PutLong(out, kConditionAt + 4 * i, r.ItemCondition[i]);
    PutCurrency(out, kValueAt + 8 * i, r.ItemValue[i]);
  }
  PutLong(out, kHelperSearchesAt, r.HelperSearches);
  PutText(out, kNodeAt, r.Node, 3);
  for (int s = 1; s <= 20; ++s) {
    PutLong(out, kBadBargainsAt + 4 * s, r.BadBargains[s]);
    PutLong(out, kStoreSalesAt + 4 * s, r.StoreSales[s]);
  }
  PutLong(out, kAttacksLeftAt, r.AttacksLeft);
  return out;
}

PlayerRecord DecodePlayer(std::string_view in) {
  // Guards the unchecked indexing in GetLong and GetCurrency. A longer input passes, and what
  // follows its first 1711 bytes is ignored.
  if (in.size() < static_cast<size_t>(kPlayerRecordSize))
    throw RuntimeError(62, 0, "short player record");
  PlayerRecord r;
  r.RealName = GetText(in, kRealNameAt, 50);
  r.Alias = GetText(in, kAliasAt, 20);
  r.Cash = GetCurrency(in, kCashAt);
  r.LastPlayed = GetText(in, kLastPlayedAt, 10);
  r.ScroungesToday = GetCurrency(in, kScroungesAt);
  int32_t* stats[] = {&r.Bargain, &r.Kismet, &r.Scrounge, &r.Charisma, &r.Pilfer, &r.Helpers};
  for (int i = 0; i < 6; ++i) *stats[i] = GetLong(in, kStatsAt + 4 * i);
  for (int i = 0; i <= 10; ++i) r.Tally[i] = GetText(in, kTallyAt + kTallyWidth * i, kTallyWidth);
  for (int i = 0; i <= 30; ++i) {
    r.ItemName[i] = GetText(in, kItemNameAt + kItemNameWidth * i, kItemNameWidth);
    r.ItemCondition[i] = GetLong(in, kConditionAt + 4 * i);
    r.ItemValue[i] = GetCurrency(in, kValueAt + 8 * i);
  }
  r.HelperSearches = GetLong(in, kHelperSearchesAt);
  r.Node = GetText(in, kNodeAt, 3);
  for (int s = 0; s <= 20; ++s) {
    r.BadBargains[s] = GetLong(in, kBadBargainsAt + 4 * s);
    r.StoreSales[s] = GetLong(in, kStoreSalesAt + 4 * s);
  }
  r.AttacksLeft = GetLong(in, kAttacksLeftAt);
  return r;
}

double TallyValue(const PlayerRecord& r, int i) { return Val(r.Tally[static_cast<size_t>(i)]); }

void SetTally(PlayerRecord& r, int i, double v) { r.Tally[static_cast<size_t>(i)] = NumText(v); }
void SetTally(PlayerRecord& r, int i, Currency v) { r.Tally[static_cast<size_t>(i)] = NumText(v); }

// The Raw functions check no length, so `bytes` must hold a whole record from its first byte. The
// text ones return views into that buffer, padding included, which are valid only while the buffer
// is neither changed nor freed.
std::string_view RawAlias(std::string_view bytes) { return bytes.substr(kAliasAt, 20); }
std::string_view RawLastPlayed(std::string_view bytes) { return bytes.substr(kLastPlayedAt, 10); }
std::string_view RawTally(std::string_view bytes, int i) {
  return bytes.substr(static_cast<size_t>(kTallyAt + kTallyWidth * i), kTallyWidth);
}
Currency RawCash(std::string_view bytes) { return GetCurrency(bytes, kCashAt); }
Currency RawScroungesToday(std::string_view bytes) { return GetCurrency(bytes, kScroungesAt); }
int32_t RawHelpers(std::string_view bytes) { return GetLong(bytes, kStatsAt + 4 * 5); }
void SetRawScroungesToday(std::string& bytes, Currency v) { PutCurrency(bytes, kScroungesAt, v); }
// Pads or cuts to the cell at once, where SetTally leaves that to EncodePlayer, because these
// bytes can go to the file without being encoded again.
void SetRawTally(std::string& bytes, int i, double v) {
  PutText(bytes, kTallyAt + kTallyWidth * i, NumText(v), kTallyWidth);
}
void SetRawTally(std::string& bytes, int i, Currency v) {
  PutText(bytes, kTallyAt + kTallyWidth * i, NumText(v), kTallyWidth);
}

// Trimming makes a decoded name, EMPTY plus 25 blanks, equal to the bare word that EmptySlot and
// NewPlayer store.
bool SlotEmpty(const PlayerRecord& r, int i) { return Trim(r.ItemName[static_cast<size_t>(i)]) == "EMPTY"; }

int ItemCount(const PlayerRecord& r) {
  int n = 0;
  // Starting at 1 matters: element 0 is written as blanks, which is not EMPTY and would count as
  // an occupied slot.
  for (int i = 1; i <= 30; ++i) n += SlotEmpty(r, i) ? 0 : 1;
  return n;
}

// The name alone marks the slot as free; condition and value are cleared with it so the three
// parallel arrays stay in step.
void EmptySlot(PlayerRecord& r, int i) {
  r.ItemName[static_cast<size_t>(i)] = "EMPTY";
  r.ItemCondition[static_cast<size_t>(i)] = 0;
  r.ItemValue[static_cast<size_t>(i)] = Currency();
}

PlayerRecord NewPlayer(std::string_view real_name, std::string_view alias, std::string_view node,
                       double attacks_per_day) {
  PlayerRecord r;
  // FindByRealName depends on the upper case set here: it raises its key to upper case but
  // compares the stored name as it is.
  r.RealName = Upper(Trim(real_name));
  r.Alias = Upper(Trim(alias));
  r.Cash = Currency::Whole(2000);
  r.LastPlayed = TodayText();
  r.ScroungesToday = Currency::Whole(10);
  for (int i = 1; i <= 10; ++i) r.Tally[static_cast<size_t>(i)] = "0";
  for (int i = 1; i <= 30; ++i) r.ItemName[static_cast<size_t>(i)] = "EMPTY";
  r.Node = Trim(node);
  // The record holds a whole number while the setting may have a fraction: 2.5 gives 2 attacks,
  // 3.5 gives 4.
  r.AttacksLeft = RoundHalfEven(attacks_per_day);
  return r;
}

void PlayerFile::Open(std::string_view name) { file_.Open(name, kPlayerRecordSize, true); }

void PlayerFile::Close() { file_.Close(); }

int64_t PlayerFile::Count() const { return file_.Count(); }

PlayerRecord PlayerFile::Read(int64_t n) const {
  std::string bytes;
  file_.Read(n, bytes);
  return DecodePlayer(bytes);
}

int64_t PlayerFile::ReadMany(int64_t first, int64_t count, std::string& out) const {
  return file_.ReadMany(first, count, out);
}

void PlayerFile::ReadBytes(int64_t n, std::string& out) const {
  if (ReadMany(n, 1, out) != 1) throw RuntimeError(62, 0, "input past end of " + file_.path());
}

void PlayerFile::Write(int64_t n, const PlayerRecord& r) { file_.Write(n, EncodePlayer(r)); }

int64_t PlayerFile::Append(const PlayerRecord& r) { return file_.Append(EncodePlayer(r)); }

int64_t PlayerFile::FindByRealName(std::string_view name) const {
  std::string key = Upper(Trim(name));
  // The count is taken once, so a record appended during the scan is not looked at. Each step
  // reads and decodes a full record, and 0 can mean "none" because numbering starts at 1.
  int64_t count = Count();
  for (int64_t n = 1; n <= count; ++n)
    if (Trim(Read(n).RealName) == key) return n;
  return 0;
}

int64_t PlayerFile::FindByAlias(std::string_view alias) const {
  // The key keeps its case and leading blanks, so the caller must pass the alias as stored, which
  // is upper case for a player made by NewPlayer.
  std::string key = TrimRight(alias);
  int64_t count = Count();
  for (int64_t n = 1; n <= count; ++n)
    if (TrimRight(Read(n).Alias) == key) return n;
  return 0;
}

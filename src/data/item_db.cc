// The item database vorn.dat: 38-byte records, the random draw, and the adding rules.
#include "data/item_db.h"

#include "platform/files.h"
#include "platform/rnd.h"
#include "platform/runtime_error.h"

namespace {

// Record numbers start at 1, so 0, which DrawItemNumber gives for a file without records, ends in
// this error if passed to ReadItem.
constexpr int kRecordNumberError = 63;  // bad record number

// Low byte first, whatever the machine's byte order: 10000 is 0x2710 and goes out as 10 27 and six
// zero bytes.
void PutInt64(std::string& out, int64_t v) {
  uint64_t u = static_cast<uint64_t>(v);
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
}

int64_t GetInt64(std::string_view in) {
  uint64_t u = 0;
  // Without the unsigned cast a byte of 0x80 or more could be sign-extended and overwrite the
  // bytes already gathered.
  for (int i = 7; i >= 0; --i) u = (u << 8) | static_cast<unsigned char>(in[i]);
  return static_cast<int64_t>(u);
}

}  // namespace

std::string EncodeItem(const ItemRecord& r) {
  // A longer name is cut without notice and a shorter one padded, which keeps the price at offset
  // 30.
  std::string out = r.Name.substr(0, kItemNameLength);
  out.resize(kItemNameLength, ' ');
  PutInt64(out, r.Price.raw);
  return out;
}

ItemRecord DecodeItem(std::string_view bytes) {
  // GetInt64 does not check its length, so a short record must stop here.
  if (bytes.size() != static_cast<size_t>(kItemRecordSize))
    throw RuntimeError(62, 0, "short item record");
  ItemRecord r;
  r.Name = std::string(bytes.substr(0, kItemNameLength));
  r.Price = Currency::FromRaw(GetInt64(bytes.substr(kItemNameLength)));
  return r;
}

int64_t ItemCount(std::string_view file) {
  int64_t length = FileLength(file);
  // A missing file counts as empty, and an incomplete record at the end is left out: 77 bytes hold
  // 2 records.
  return length < 0 ? 0 : length / kItemRecordSize;
}

ItemRecord ReadItem(int64_t n, std::string_view file) {
  if (n < 1) throw RuntimeError(kRecordNumberError, 0, "item record " + std::to_string(n));
  RecordFile f;
  f.Open(file, kItemRecordSize, false);
  std::string bytes;
  f.Read(n, bytes);
  return DecodeItem(bytes);
}

void AppendItem(const ItemRecord& r, std::string_view file) {
  RecordFile f;
  f.Open(file, kItemRecordSize, true);
  f.Write(f.Count() + 1, EncodeItem(r));
}

int64_t DrawItemNumber(std::string_view file) {
  int64_t count = ItemCount(file);
  if (count == 0) return 0;
  // With 5 records and a draw of 0.5, Int(2.5) + 1 gives record 3; the next line keeps the result
  // within the count.
  int64_t n = static_cast<int64_t>(Int(static_cast<double>(RND()) * static_cast<double>(count))) + 1;
  return n > count ? count : n;
}

NameCheck CheckItemName(std::string_view name, std::string& cleaned, std::string_view file) {
  cleaned.clear();
  // Compared before trimming, so 999 with a blank beside it is taken as an item name.
  if (name == "999") return NameCheck::kQuit;
  std::string trimmed = Trim(name);
  if (trimmed.empty()) return NameCheck::kEmpty;
  if (trimmed.size() > static_cast<size_t>(kItemNameLength)) return NameCheck::kTooLong;
  std::string upper = Upper(trimmed);
  {
    // Opened for the scan only (a missing database is created empty here); the append opens
    // the file again.
    RecordFile f;
    f.Open(file, kItemRecordSize, true);
    const int64_t count = f.Count();
    std::string bytes;
    for (int64_t n = 1; n <= count; ++n) {
      f.Read(n, bytes);
      // Decoded names keep their padding, which has to go before the comparison.
      if (TrimRight(DecodeItem(bytes).Name) == upper) return NameCheck::kDuplicate;
    }
  }
  cleaned = upper;
  return NameCheck::kGood;
}

std::string NameCheckMessage(NameCheck c) {
  switch (c) {
    case NameCheck::kQuit: return "";
    case NameCheck::kEmpty: return "No information was entered!";
    case NameCheck::kTooLong: return "Item Name is too long!";
    case NameCheck::kDuplicate: return "Item Name is a duplicate!";
    case NameCheck::kGood: return "Good Item...";
  }
  return "";
}

bool AddItem(std::string_view cleaned_name, Currency price, std::string_view file) {
  // Only the price is checked here; CheckItemName must have passed the name first, or a duplicate
  // would be appended.
  if (price.raw <= 0) return false;
  AppendItem(ItemRecord{std::string(cleaned_name), price}, file);
  return true;
}

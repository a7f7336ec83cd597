// The wall file gwall.dat: its record layout, the note count, reading and appending notes.
#include "messages/wall.h"

#include "platform/files.h"
#include "platform/lock.h"
#include "platform/runtime_error.h"

namespace {

// The ten lines fill bytes 0 to 699, the writer 700 to 739 and the date 740 to 749, which ends the
// 750-byte record exactly. A change to one width moves everything after it.
constexpr size_t kByOffset = 700, kByWidth = 40;
constexpr size_t kOnOffset = 740, kOnWidth = 10;

// Cuts first and pads second, so exactly `width` bytes are replaced and `out` keeps its length.
void Put(std::string& out, size_t at, size_t width, std::string_view text) {
  std::string field(text.substr(0, width));
  field.resize(width, ' ');
  out.replace(at, width, field);
}

}  // namespace

std::string EncodeWall(const WallRecord& r) {
  std::string out(kWallRecordSize, ' ');
  for (int k = 1; k <= kWallLines; ++k) {
    Put(out, static_cast<size_t>((k - 1) * kWallLineWidth), kWallLineWidth,
        r.WallLine[static_cast<size_t>(k)]);
  }
  Put(out, kByOffset, kByWidth, r.EnteredBy);
  Put(out, kOnOffset, kOnWidth, r.EnteredOn);
  return out;
}

WallRecord DecodeWall(std::string_view bytes) {
  WallRecord r;
  for (int k = 1; k <= kWallLines; ++k) {
    r.WallLine[static_cast<size_t>(k)] =
        std::string(bytes.substr(static_cast<size_t>((k - 1) * kWallLineWidth), kWallLineWidth));
  }
  r.EnteredBy = std::string(bytes.substr(kByOffset, kByWidth));
  r.EnteredOn = std::string(bytes.substr(kOnOffset, kOnWidth));
  return r;
}

int64_t WallCount() {
  const int64_t length = FileLength(kWallFileName);
  // A negative length counts as an empty wall. The division drops an incomplete last note: 1600
  // bytes give 2.
  return length < 0 ? 0 : length / kWallRecordSize;
}

WallRecord ReadWall(int64_t n) {
  RecordFile file;
  file.Open(kWallFileName, kWallRecordSize, false);
  std::string bytes;
  file.Read(n, bytes);
  return DecodeWall(bytes);
}

int64_t AppendWall(const WallRecord& r) {
  // Held from the count to the write. Being declared before `file`, it is also released after
  // `file` is destroyed.
  GameLock lock(LockId::kMessages);
  RecordFile file;
  file.Open(kWallFileName, kWallRecordSize, true);
  // A damaged file's partial last note is written over by the new one.
  const int64_t n = file.Count() + 1;
  file.Write(n, EncodeWall(r));
  return n;
}

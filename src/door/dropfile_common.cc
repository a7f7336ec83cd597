// Helpers shared by the drop-file readers and write-backs: line splitting, numbers, flags,
// times and the little-endian fields of the PCBoard records.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "data/values.h"
#include "door/dropfile_parse.h"
#include "platform/clock.h"
#include "platform/runtime_error.h"

namespace {

// Tab is allowed in a line; any other control byte means the file is no text drop file.
bool IsControl(unsigned char c) { return c < 32 && c != '\t'; }

// Runs on a line whose CR LF is already gone, so a carriage return still found here counts as
// binary data.
void CheckLine(const std::string& line, int location) {
  if (line.size() > kMaxDropLine)
    throw RuntimeError(57, location, "drop file line too long");
  for (unsigned char c : line)
    if (IsControl(c)) throw RuntimeError(57, location, "drop file holds binary data");
}

// A number by the text-to-number rule, rounded half to even, checked against [lo, hi].
int64_t DropNumber(std::string_view text, int location, double lo, double hi) {
  const double v = std::nearbyint(Val(text));
  // The negated test also rejects NaN, and it must precede the cast, which is undefined for a
  // value out of range. For DropInt16, 32767.4 rounds to 32767 and passes, while 32767.5 rounds to
  // 32768 and throws.
  if (!(v >= lo && v <= hi)) throw RuntimeError(6, location, "drop file number overflow");
  return static_cast<int64_t>(v);
}

}  // namespace

std::vector<std::string> DropLines(std::string_view text, int count, bool trim, int location) {
  std::vector<std::string> lines = DropLinesAsRead(text, count, location);
  if (trim)
    for (std::string& line : lines) line = Trim(line);
  // Callers can index all `count` lines: those a short file lacks come back empty.
  lines.resize(count);
  return lines;
}

std::vector<std::string> DropLinesAsRead(std::string_view text, int count, int location) {
  // Ctrl-Z is the DOS end-of-file mark; cutting there keeps padding after it away from CheckLine,
  // which would throw on it.
  const size_t eof = text.find('\x1a');
  if (eof != std::string_view::npos) text = text.substr(0, eof);
  std::vector<std::string> lines;
  size_t pos = 0;
  // Lines past `count` are neither read nor checked. A final newline adds no empty line: "A\r\n"
  // gives one line.
  while (pos < text.size() && static_cast<int>(lines.size()) < count) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(pos, end - pos));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    CheckLine(line, location);
    lines.push_back(line);
    pos = end + 1;
  }
  return lines;
}

int32_t DropInt32(std::string_view text, int location) {
  return static_cast<int32_t>(DropNumber(text, location, -2147483648.0, 2147483647.0));
}

int16_t DropInt16(std::string_view text, int location) {
  return static_cast<int16_t>(DropNumber(text, location, -32768.0, 32767.0));
}

std::string DropClockHHMM() {
  const WallTime t = GetClock().Now();
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d:%02d", t.hour % 100, t.minute % 100);
  return buf;
}

std::string DropTodayMMDDYY() {
  const WallTime t = GetClock().Now();
  char buf[12];
  std::snprintf(buf, sizeof buf, "%02d-%02d-%02d", t.month % 100, t.day % 100, t.year % 100);
  return buf;
}

// "09:30" gives 9 * 60 + 30 = 570; the separator is not read, so "0930" gives the same.
int MinuteFromLogonTime(std::string_view hhmm) {
  const double h = Val(hhmm.substr(0, std::min<size_t>(2, hhmm.size())));
  const double m = Val(Tail(hhmm, 2));
  return static_cast<int>(std::nearbyint(std::clamp(h * 60 + m, -32768.0, 32767.0)));
}

std::string YesNo(int flag, int yes) { return flag == yes ? "Y" : "N"; }

std::string Plain(int64_t v) { return std::to_string(v); }

std::string Blanked(int64_t v) { return v >= 0 ? " " + std::to_string(v) : std::to_string(v); }

// NUL padding becomes blanks so that Trim can take it off; a field cut short by the record's end
// yields what is there.
std::string FieldTextNul(std::string_view rec, size_t off, size_t width) {
  if (off >= rec.size()) return "";
  std::string s(rec.substr(off, width));
  std::replace(s.begin(), s.end(), '\0', ' ');
  return Trim(s);
}

int16_t GetI16(std::string_view rec, size_t off) {
  if (off + 2 > rec.size()) return 0;
  // Going through uint8_t stops a byte of 128 or more from sign-extending into the other half.
  // Bytes 34 12 (hex) give 4660, FF FF give -1.
  const auto lo = static_cast<uint8_t>(rec[off]), hi = static_cast<uint8_t>(rec[off + 1]);
  return static_cast<int16_t>(static_cast<uint16_t>(lo | (hi << 8)));
}

void PutI16(std::string& rec, size_t off, int64_t v) {
  if (off + 2 > rec.size()) return;  // a short record keeps its own length
  // Signed or unsigned 16-bit values (day numbers pass 32767) keep their bits; others are held.
  const auto u = static_cast<uint16_t>(std::clamp<int64_t>(v, -32768, 65535) & 0xffff);
  rec[off] = static_cast<char>(u & 0xff);
  rec[off + 1] = static_cast<char>(u >> 8);
}

// Overwrites in place: long text is cut at `width`, short text is padded with blanks to clear the
// old contents, and the record never grows.
void PutText(std::string& rec, size_t off, size_t width, std::string_view text) {
  for (size_t i = 0; i < width && off + i < rec.size(); ++i)
    rec[off + i] = i < text.size() ? text[i] : ' ';
}

std::string Tail(std::string_view s, size_t n) {
  // The size test comes first because `s.size() - n` is unsigned and would wrap for a short text.
  return std::string(s.size() <= n ? s : s.substr(s.size() - n));
}

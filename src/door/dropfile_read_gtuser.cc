// Reader of GTUSER.BBS: one line of blank-separated fields, led by a security character.
#include <algorithm>

#include "data/values.h"
#include "door/dropfile_parse.h"
#include "platform/clock.h"

namespace {

constexpr size_t kNone = std::string::npos;

int SecurityFromCharacter(unsigned char c) {
  if (c >= '0' && c <= '9') return 110 - c;
  if (c >= 'A' && c <= 'Z') return 117 - c;
  if (c >= 'a' && c <= 'z') return 123 - c;
  return 63;
}

// Field k (1-8) runs from the k-th blank to the next one; the seventh blank is looked for from
// two characters after the sixth.
std::vector<std::string> GtFields(const std::string& line) {
  size_t b[10];
  b[0] = kNone;
  b[1] = line.find(' ');
  for (int k = 2; k <= 9; ++k) {
    const size_t from = b[k - 1] == kNone ? kNone : b[k - 1] + (k == 7 ? 2 : 1);
    b[k] = from == kNone ? kNone : line.find(' ', from);
  }
  std::vector<std::string> f(9);
  for (int k = 1; k <= 8; ++k)
    if (b[k] != kNone) f[k] = Trim(line.substr(b[k], b[k + 1] == kNone ? kNone : b[k + 1] - b[k]));
  return f;
}

}  // namespace

void ParseGtUser(std::string_view text, DoorState& d) {
  constexpr int kLoc = droploc::kGtUser;
  const std::string line = DropLines(text, 1, true, kLoc)[0];
  const std::vector<std::string> f = GtFields(line);

  d.SecurityLevel = SecurityFromCharacter(line.empty() ? 0 : static_cast<unsigned char>(line[0]));
  d.UserFirstName = f[1];
  d.UserLastName = f[2] == ";" ? " " : f[2];
  d.UserName = d.UserFirstName + " " + d.UserLastName;
  const size_t comma = f[4].find(',');
  if (comma != kNone) {
    d.DteRate = f[4].substr(0, comma);
    d.BaudRate = f[4].substr(comma + 1);
  } else {
    d.BaudRate = f[4];
  }
  if (f[4].find("LOCAL") != kNone) d.BaudRate = "LOCAL";
  if (f[5] == "ANSI") d.ColourMode = -1;
  d.LastCallDate = f[6];
  d.LogonTime = Tail(line, 5);
  d.LogonMinute = MinuteFromLogonTime(d.LogonTime);
  // Minutes since the logon; a logon before midnight counts across it.
  int elapsed = MinuteOfDay() - d.LogonMinute;
  if (elapsed < 0) elapsed += 1440;
  const int limit = std::min<int>(DropInt32(f[7], kLoc), DropInt32(f[8], kLoc));
  d.TimeAllowed = std::clamp(limit - elapsed, -32768, 32767);
  d.LocalDisplay = -1;
  d.KeptLines = {line};
}

void ReadGtUserFile() { ParseGtUser(ReadDropText(droploc::kGtUser), Door()); }

// Write-back of the PCBoard kinds: the user record, PCBOARD.SYS and USERS.SYS, each put back in
// place with only its written fields changed.
#include <algorithm>
#include <cstdio>

#include "door/dropfile_parse.h"
#include "platform/clock.h"

namespace {

// Builds the bytes for the in-place write-back: each Patch function copies a kept record,
// overwrites chosen offsets with session values and returns the copy, leaving the state unchanged.
// The user record also takes fields from the kept USERS.SYS when that is the drop-file kind.
// Offsets shared with the readers must change on both sides together.
constexpr int kMonthStart[] = {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

// A value as one byte, held to 0-255.
char OneByte(int64_t v) { return static_cast<char>(std::clamp<int64_t>(v, 0, 255)); }

// Two characters either way, to fill the field that MinusOne compares with "-1"; any value but -1
// is written as 0.
std::string Flag(int v) { return v == -1 ? "-1" : " 0"; }

// USERS.SYS bytes as text for the user record: NULs as blanks, cut to `width`.
std::string UsersText(const DoorState& d, size_t off, size_t width) {
  std::string s = d.KeptUsersSys.size() > off ? d.KeptUsersSys.substr(off, width) : "";
  std::replace(s.begin(), s.end(), '\0', ' ');
  return s;
}

}  // namespace

int ExpirationDayNumber(std::string_view yymmdd) {
  std::string s(yymmdd.substr(0, std::min<size_t>(6, yymmdd.size())));
  s.resize(6, ' ');
  auto two = [&](size_t at) { return DropInt32(s.substr(at, 2), droploc::kWriteBack); };
  const int yy = two(0), mm = two(2), dd = two(4);
  int32_t n = (1900 + yy) * 36525;
  // The count is in hundredths of a day, 365.25 days to a year. For "960115" the year comes to
  // whole days and the month is before March, so 1 comes off: 35063 whole days, plus 15, gives
  // 35078.
  if (n % 100 == 0 && mm < 3) n -= 1;
  n = (n - 69397500) / 100;
  return n + dd + (mm >= 1 && mm <= 12 ? kMonthStart[mm] : 0);
}

std::string PatchUserRecord(const DoorState& d) {
  std::string rec = d.KeptUserRecord;
  rec.resize(kUserRecordSize, '\0');
  if (d.DropKind == dropkind::kUsersSys) {
    PutText(rec, 25, 24, UsersText(d, 66, 24));
    PutText(rec, 61, 13, UsersText(d, 104, 13));
    PutText(rec, 74, 13, UsersText(d, 118, 13));
    rec[98] = d.KeptUsersSys.size() > 140 && d.KeptUsersSys[140] == 1 ? 'Y' : 'N';
    PutText(rec, 99, 1, UsersText(d, 141, 1));
    PutText(rec, 123, 30, UsersText(d, 158, 30));
  }
  std::string date = d.LastCallDate;
  // Padded to eight so the cuts below stay inside the text; "12-31-95" goes out as "951231".
  date.resize(8, ' ');
  PutText(rec, 87, 6, date.substr(6, 2) + date.substr(0, 2) + date.substr(3, 2));
  rec[107] = OneByte(d.SecurityLevel);
  PutI16(rec, 108, d.TimesOn);
  rec[110] = OneByte(d.PageLength);
  PutI16(rec, 111, d.Uploads);
  PutI16(rec, 113, d.Downloads);
  PutText(rec, 185, 6, d.ExpirationDate);
  return rec;
}

std::string PatchPcboardSys(const DoorState& d) {
  std::string rec = d.KeptRecord;
  rec.resize(kPcbSysSize, '\0');
  PutText(rec, 0, 2, Flag(d.LocalDisplay));
  PutText(rec, 2, 2, Flag(d.PrinterOn));
  PutText(rec, 4, 2, Flag(d.PageBell));
  PutText(rec, 6, 2, Flag(d.CallerAlarm));
  PutText(rec, 8, 1, d.SysopNextFlag);
  PutText(rec, 11, 1, d.GraphicsText.empty() ? "N" : d.GraphicsText);
  PutI16(rec, 54, d.MinutesUsed);
  PutI16(rec, 63, d.KBytesAllowed / 1024);
  // The time left goes where ParsePcboardSys read the time allowed.
  PutI16(rec, 109, d.TimeLeft);
  return rec;
}

std::string PatchUsersSys(const DoorState& d) {
  std::string rec = d.KeptUsersSys;  // its own length: never grown
  const WallTime t = GetClock().Now();
  char hhmm[12];
  // The remainders hold each number to two digits, so the text is six characters, as in "09:05 ".
  std::snprintf(hhmm, sizeof hhmm, "%02d:%02d ", t.hour % 100, t.minute % 100);
  if (rec.size() > 39) rec[39] = 1;
  PutText(rec, 134, 6, hhmm);
  PutI16(rec, 145, d.SecurityLevel);
  if (rec.size() > 149) rec[149] = OneByte(d.PageLength);
  PutI16(rec, 150, d.Uploads);
  PutI16(rec, 152, d.Downloads);
  // Widened before adding, so the sum is formed in 64 bits.
  PutI16(rec, 220, static_cast<int64_t>(d.UserTimeField) + d.TimeAdjust);
  PutI16(rec, 222, ExpirationDayNumber(d.ExpirationDate));
  return rec;
}

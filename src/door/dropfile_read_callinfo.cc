// Reader of CALLINFO.BBS: 36 trimmed lines.
#include <algorithm>

#include "data/values.h"
#include "door/dropfile_parse.h"

namespace {

constexpr int kLines = 36;
constexpr int kLoc = droploc::kCallInfo;

// Line 2 holds a speed code; any other text is the speed itself.
std::string SpeedFromCode(const std::string& code) {
  static const char* const kSpeeds[] = {"2400", "300", "1200", "9600", "19200", "LOCAL"};
  // Code "3" gives "9600"; "6" or "38400" falls through unchanged.
  if (code.size() == 1 && code[0] >= '0' && code[0] <= '5') return kSpeeds[code[0] - '0'];
  return code;
}

}  // namespace

void ParseCallInfo(std::string_view text, DoorState& d) {
  std::vector<std::string> l = DropLines(text, kLines, true, kLoc);
  auto line = [&](int n) -> std::string& { return l[n - 1]; };
  // The line itself is rewritten, so KeptLines later holds the number in plain decimal.
  auto keepNumber = [&](int n) { line(n) = Plain(DropInt32(line(n), kLoc)); };

  d.UserName = line(1);
  d.BaudRate = SpeedFromCode(line(2));
  d.SecurityLevel = DropInt32(line(4), kLoc);
  d.TimeAllowed = DropInt16(line(5), kLoc);
  d.GraphicsText = line(6);
  d.ColourMode = line(6) == "COLOR" ? -1 : 0;
  d.UserRecord = DropInt16(line(8), kLoc);
  d.MinutesUsed = DropInt16(line(9), kLoc);
  d.LogonTime = Trim(line(11).substr(0, 5));
  d.LogonMinute = MinuteFromLogonTime(d.LogonTime);
  for (int n = 13; n <= 16; ++n) keepNumber(n);
  d.LastCallDate = line(18).substr(0, 8);
  // "12/31/99" becomes "12-31-99".
  std::replace(d.LastCallDate.begin(), d.LastCallDate.end(), '/', '-');
  d.TimesOn = DropInt16(line(22), kLoc);
  d.PageLength = DropInt16(line(23), kLoc);
  d.Uploads = DropInt32(line(25), kLoc);
  d.Downloads = DropInt32(line(26), kLoc);
  if (Upper(line(28)) == "LOCAL") d.BaudRate = "LOCAL";
  d.ComPort = DropInt16(line(29).size() > 3 ? line(29).substr(3) : "", kLoc);
  // "COM2:" gives port 2; a port outside 1 to 15 makes the session local, whatever speed was read.
  if (d.ComPort < 1 || d.ComPort > 15) {
    d.ComPort = 0;
    d.BaudRate = "LOCAL";
  }
  d.NodeNumber = 1;
  if (!line(31).empty()) d.DteRate = line(31);
  if (line(33).find("MNP") != std::string::npos) d.ErrorCorrected = -1;
  if (!line(35).empty()) d.NodeNumber = std::max<int>(1, DropInt16(line(35), kLoc));
  d.LocalDisplay = -1;
  // Moved last, because line() refers into l until here.
  d.KeptLines = std::move(l);
}

void ReadCallInfoFile() { ParseCallInfo(ReadDropText(kLoc), Door()); }

// Line 2 goes back as the code of the speed that line gave; the session's own verdict on a
// local port does not change what the BBS wrote.
std::string BuildCallInfoSpeed(const DoorState& d) {
  // The order must match the table in SpeedFromCode, as the index is the code: "3" becomes "9600"
  // and goes back as "3".
  static const char* const kSpeeds[] = {"2400", "300", "1200", "9600", "19200", "LOCAL"};
  const std::string speed = SpeedFromCode(d.KeptLines.size() > 1 ? d.KeptLines[1] : "");
  for (int i = 0; i < 6; ++i)
    if (speed == kSpeeds[i]) return std::string(1, static_cast<char>('0' + i));
  return speed;
}

// Readers of DOOR.SYS (52 trimmed lines) and of USERINFO.DAT, which is read over the DOOR.SYS
// of its own directory.
#include <cctype>

#include "data/values.h"
#include "door/dropfile_parse.h"

namespace {

// Fills the door state from the host's text and leaves the lines in KeptLines for the write-back.
// Both parsers work on their own list through a one-based accessor, turn some numeric lines into
// plain numbers in place, and move the list into the state last. ReadUserInfoFile runs the
// DOOR.SYS parser first, so fields USERINFO.DAT does not set keep their DOOR.SYS values.
constexpr int kDoorLines = 52, kUserInfoLines = 19;

// The number after the first three characters of a port name ("COM1:" gives 1).
int PortNumber(const std::string& name, int location) {
  return DropInt16(name.size() > 3 ? name.substr(3) : "", location);
}

// Only a capital Y counts. ErrorCorrected passes 1 as its yes while the other flags pass -1, and
// the write-back tests for the same values.
int YesFlag(const std::string& s, int yes) { return s == "Y" ? yes : 0; }

bool Digits(const std::string& s, size_t at) {
  return at + 2 <= s.size() && std::isdigit(static_cast<unsigned char>(s[at])) &&
         std::isdigit(static_cast<unsigned char>(s[at + 1]));
}

// A date as hosts write it: month, day and a year of two or four digits ("12/31/99",
// "01-02-1971"). WWIV writes "Never." for a first call.
bool IsDate(const std::string& s) {
  return s.size() >= 8 && Digits(s, 0) && Digits(s, 3) && Digits(s, s.size() - 2);
}

}  // namespace

void ParseDoorSys(std::string_view text, DoorState& d) {
  constexpr int kLoc = droploc::kDoorSys;
  std::vector<std::string> l = DropLines(text, kDoorLines, true, kLoc);
  auto line = [&](int n) -> std::string& { return l[n - 1]; };
  auto keepNumber = [&](int n) { line(n) = Plain(DropInt32(line(n), kLoc)); };
  // Before the kept numbers turn empty lines into 0: the write-back's short forms rest on it.
  d.KeptLastText = 0;
  for (int n = kDoorLines; n >= 1 && d.KeptLastText == 0; --n)
    if (!line(n).empty()) d.KeptLastText = n;

  if (Upper(line(1)) == "LOCAL") line(1) = "COM0:";
  d.ComPort = PortNumber(line(1), kLoc);
  d.BaudRate = line(2);
  keepNumber(3);
  d.NodeNumber = DropInt16(line(4), kLoc);
  d.DteRate = line(5);
  d.LocalDisplay = YesFlag(line(6), -1);
  d.PrinterOn = YesFlag(line(7), -1);
  d.PageBell = YesFlag(line(8), -1);
  d.CallerAlarm = YesFlag(line(9), -1);
  d.UserName = line(10);
  d.SecurityLevel = DropInt32(line(15), kLoc);
  d.TimesOn = DropInt16(line(16), kLoc);
  const std::string& date = line(17);
  // A line that is no date goes back as it was read.
  d.LastCallDate = !IsDate(date) ? date : date.substr(0, 2) + "-" + date.substr(3, 2) + "-" +
                                              Tail(date, 2);
  d.TimeAllowed = DropInt16(line(19), kLoc);
  d.GraphicsText = Upper(line(20));
  d.ColourMode = d.GraphicsText == "GR" || d.GraphicsText == "RIP" ? -1 : 0;
  d.PageLength = DropInt16(line(21), kLoc);
  d.UserRecord = DropInt16(line(26), kLoc);
  d.Uploads = DropInt32(line(28), kLoc);
  d.Downloads = DropInt32(line(29), kLoc);
  keepNumber(30);
  keepNumber(31);
  d.ErrorCorrected = YesFlag(line(38), 1);
  keepNumber(41);
  keepNumber(42);
  d.LogonTime = line(44);
  d.LogonMinute = MinuteFromLogonTime(d.LogonTime);
  for (int n = 46; n <= 49; ++n) keepNumber(n);
  keepNumber(51);
  keepNumber(52);

  if (d.ComPort < 1 || d.ComPort > 15) {
    d.ComPort = 0;
    d.BaudRate = "LOCAL";
  }
  if (d.LogonTime.empty()) {
    d.LogonTime = DropClockHHMM();
    d.LogonMinute = MinuteFromLogonTime(d.LogonTime);
  }
  d.KeptLines = std::move(l);
}

void ParseUserInfo(std::string_view text, DoorState& d) {
  constexpr int kLoc = droploc::kUserInfo;
  std::vector<std::string> l = DropLines(text, kUserInfoLines, true, kLoc);
  auto line = [&](int n) -> std::string& { return l[n - 1]; };
  auto keepNumber = [&](int n) { line(n) = Plain(DropInt32(line(n), kLoc)); };

  d.UserName = line(1);
  d.BaudRate = line(2);
  d.ErrorCorrected = YesFlag(line(5), 1);
  d.LogonTime = Trim(line(6).substr(0, 5));
  d.LogonMinute = MinuteFromLogonTime(d.LogonTime);
  d.TimeAllowed = DropInt16(line(8), kLoc);
  keepNumber(10);
  keepNumber(11);
  keepNumber(13);
  keepNumber(17);
  keepNumber(18);
  d.KeptLines = std::move(l);
}

void ReadDoorSysFile() { ParseDoorSys(ReadDropText(droploc::kDoorSys), Door()); }

// The DOOR.SYS beside it comes first, so with both missing the DOOR.SYS is the one reported.
void ReadUserInfoFile() {
  DoorState& d = Door();
  const std::string userinfo = d.DropFilePath;
  d.DropFilePath = userinfo.substr(0, userinfo.size() - 12) + "DOOR.SYS";
  ReadDoorSysFile();
  d.DropFilePath = userinfo;
  ParseUserInfo(ReadDropText(droploc::kUserInfo), d);
}

// Reader of TRIBBS.SYS: 18 lines, taken as they are except where trimmed.
#include "data/values.h"
#include "door/dropfile_parse.h"

// Maps the lines to DoorState, fills the logon fields from the clock and fixed values, and keeps
// the lines for BuildTriBbs.
void ParseTriBbs(std::string_view text, DoorState& d) {
  constexpr int kLoc = droploc::kTriBbs;
  std::vector<std::string> l = DropLines(text, 18, false, kLoc);
  auto line = [&](int n) -> std::string& { return l[n - 1]; };

  d.UserRecord = DropInt16(line(1), kLoc);
  d.UserName = line(2);
  const size_t blank = line(2).find(' ');
  // A name without a blank leaves the first name as it was.
  if (blank != std::string::npos) d.UserFirstName = line(2).substr(0, blank);
  d.SecurityLevel = DropInt32(line(4), kLoc);
  line(5) = Trim(line(5));
  d.AnsiMode = Trim(line(6)) == "Y" ? -1 : 0;
  d.TimeAllowed = DropInt16(line(7), kLoc);
  d.NodeNumber = DropInt16(line(11), kLoc);
  d.ComPort = DropInt16(line(12), kLoc);
  d.BaudRate = line(13) == "0" ? std::string("LOCAL") : line(13);
  // Must follow the BaudRate line: a 0 here takes that speed, LOCAL included.
  d.DteRate = line(14) == "0" ? d.BaudRate : line(14);
  // Yes is -1 here, the value BuildTriBbs tests for.
  d.ErrorCorrected = Trim(line(16)) == "Y" ? -1 : 0;
  const std::string sysop = Trim(line(18));
  d.SysopName = sysop;
  const size_t sblank = sysop.find(' ');
  if (sblank != std::string::npos) {
    d.SysopFirstName = sysop.substr(0, sblank);
    // Everything after the first blank is the last name: "Ann Lee Roy" gives "Ann" and "Lee Roy".
    d.SysopLastName = sysop.substr(sblank + 1);
  }
  d.LocalDisplay = -1;
  d.LogonTime = DropClockHHMM();
  d.LogonMinute = MinuteFromLogonTime(d.LogonTime);
  d.TimesOn = 1;
  d.LastCallDate = "01-01-80";
  d.KeptLines = std::move(l);
}

void ReadTriBbsFile() { ParseTriBbs(ReadDropText(droploc::kTriBbs), Door()); }

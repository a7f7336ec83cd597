// Reader of DORINFOx.DEF: 13 trimmed lines; the x of the name is the node.
#include <algorithm>

#include "data/values.h"
#include "door/dropfile_parse.h"

// Turns the kept lines into the caller's fields of DoorState, fills what they lack with fixed or
// clock values, and leaves the lines in KeptLines for BuildDorInfo to rebuild the file from.
void ParseDorInfo(std::string_view text, std::string_view upper_path, DoorState& d) {
  constexpr int kLoc = droploc::kDorInfo;
  std::vector<std::string> l = DropLines(text, 13, true, kLoc);
  auto line = [&](int n) -> std::string& { return l[n - 1]; };

  // Line 5 is "38400 BAUD,N,8,1"; some hosts write the bare speed, which is the speed too.
  const size_t blank = line(5).find(' ');
  d.BaudRate = blank == std::string::npos ? line(5) : line(5).substr(0, blank);
  // "COM2" gives "2"; three characters or fewer give an empty text.
  d.ComPort = DropInt16(line(4).size() > 3 ? line(4).substr(3) : "", kLoc);
  if (d.ComPort < 1 || d.ComPort > 15) {
    d.ComPort = 0;
    d.BaudRate = "LOCAL";
  }
  d.UserFirstName = line(7);
  d.UserLastName = line(8);
  d.UserName = d.UserFirstName + " " + d.UserLastName;
  d.GraphicsText = line(10);
  d.ColourMode = TrimLeft(line(10)) == "0" ? 0 : -1;
  d.SecurityLevel = DropInt32(line(11), kLoc);
  d.TimeAllowed = DropInt16(line(12), kLoc);

  const std::string name = Tail(upper_path, 12);
  // DORINFO3.DEF has its node digit at index 7, giving 3; a 0 becomes 1.
  d.NodeNumber = std::max<int>(1, DropInt16(name.size() >= 8 ? name.substr(7, 1) : "", kLoc));
  d.LocalDisplay = -1;
  d.DteRate = d.BaudRate;
  d.LogonTime = DropClockHHMM();
  d.LogonMinute = MinuteFromLogonTime(d.LogonTime);
  d.TimesOn = 1;
  d.LastCallDate = "01-01-80";
  d.KeptLines = std::move(l);
}

void ReadDorInfoFile() {
  DoorState& d = Door();
  ParseDorInfo(ReadDropText(droploc::kDorInfo), d.DropFilePath, d);
}

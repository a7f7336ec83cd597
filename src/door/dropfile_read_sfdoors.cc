// Reader of SFDOORS.DAT: 33 trimmed lines.
#include "data/values.h"
#include "door/dropfile_parse.h"

// Sets clock and fixed defaults first, then lays the file's values over them, and keeps the lines
// for BuildSfDoors to rebuild the file from.
void ParseSfDoors(std::string_view text, DoorState& d) {
  constexpr int kLoc = droploc::kSfDoors;
  d.LocalDisplay = -1;
  d.LastCallDate = DropTodayMMDDYY();
  d.LogonTime = DropClockHHMM();
  d.LogonMinute = MinuteFromLogonTime(d.LogonTime);
  d.TimesOn = 1;

  std::vector<std::string> l = DropLines(text, 33, true, kLoc);
  auto line = [&](int n) -> std::string& { return l[n - 1]; };
  // Rewrites the line in place as a plain number, so the kept copy holds the parsed value instead
  // of the host's spelling.
  auto keepNumber = [&](int n) { line(n) = Plain(DropInt32(line(n), kLoc)); };

  d.UserRecord = DropInt16(line(1), kLoc);
  d.UserName = line(2);
  d.UserFirstName = line(4);
  // A speed of 0 marks a local session; BuildSfDoors turns LOCAL back into 0.
  d.BaudRate = Val(line(5)) == 0 ? std::string("LOCAL") : line(5);
  d.ComPort = DropInt16(line(6), kLoc);
  d.TimeAllowed = DropInt16(line(7), kLoc);
  keepNumber(8);
  if (Upper(line(10)) == "TRUE") {
    d.AnsiMode = -1;
    d.ColourMode = -1;
  }
  d.SecurityLevel = DropInt32(line(11), kLoc);
  d.Uploads = DropInt32(line(12), kLoc);
  d.Downloads = DropInt32(line(13), kLoc);
  keepNumber(14);
  const int32_t seconds = DropInt32(line(15), kLoc);
  line(15) = Plain(seconds);
  d.LogonTime = Plain(seconds / 3600) + ":" + Plain(seconds % 3600 / 60);
  keepNumber(16);
  if (Upper(line(21)) == "TRUE") d.ErrorCorrected = 1;
  d.NodeNumber = DropInt16(line(24), kLoc);
  for (int n = 25; n <= 30; ++n) keepNumber(n);
  // Moved last, because line() refers into l.
  d.KeptLines = std::move(l);
}

void ReadSfDoorsFile() { ParseSfDoors(ReadDropText(droploc::kSfDoors), Door()); }

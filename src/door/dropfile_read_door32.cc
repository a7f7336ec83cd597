// Reader of DOOR32.SYS: 11 trimmed lines. Lines 1 and 2 (comm type and handle) only choose the
// caller's channel (dropfile_channel.cc); nothing is written back.
#include <algorithm>
#include <climits>
#include <cmath>

#include "data/values.h"
#include "door/dropfile_parse.h"

namespace {

constexpr int kDoor32Lines = 11;

// A handle is a descriptor number written in digits ("-1" or anything else names none): a text
// that only starts with digits must not point the door at a descriptor it does not own.
int64_t HandleNumber(const std::string& text) {
  if (text.empty() || text.size() > 10 || !std::all_of(text.begin(), text.end(), [](char c) {
        return c >= '0' && c <= '9';
      }))
    return -1;
  const int64_t v = std::stoll(text);
  return v <= INT_MAX ? v : -1;
}

// The minutes left go into a 16-bit field: a larger count is held at its limit, not refused.
int Minutes(const std::string& text) {
  return static_cast<int>(std::clamp(std::nearbyint(Val(text)), -32768.0, 32767.0));
}

}  // namespace

void ParseDoor32(std::string_view text, DoorState& d) {
  constexpr int kLoc = droploc::kDoor32;
  std::vector<std::string> l = DropLines(text, kDoor32Lines, true, kLoc);
  auto line = [&](int n) -> std::string& { return l[n - 1]; };

  d.CommType = static_cast<int>(std::clamp(std::nearbyint(Val(line(1))), -1.0, 99.0));
  d.CommHandle = HandleNumber(line(2));
  // A speed of 0 or none stays as written: the channel, not this line, tells a caller is there.
  d.BaudRate = line(3);
  d.DteRate = d.BaudRate;
  d.ComPort = 0;
  d.UserRecord = DropInt16(line(5), kLoc);
  d.UserName = line(6).empty() ? line(7) : line(6);
  d.SecurityLevel = DropInt32(line(8), kLoc);
  d.TimeAllowed = Minutes(line(9));
  const double emulation = Val(line(10));
  const int colour = emulation >= 1 && emulation <= 4 ? -1 : 0;
  d.ColourMode = d.AnsiMode = colour;
  d.NodeNumber = std::max<int>(1, DropInt16(line(11), kLoc));

  // What the file does not carry, as for DORINFOx.DEF.
  d.LocalDisplay = -1;
  d.LogonTime = DropClockHHMM();
  d.LogonMinute = MinuteFromLogonTime(d.LogonTime);
  d.TimesOn = 1;
  d.LastCallDate = "01-01-80";
  d.KeptLines = std::move(l);  // line 4, the host's software name, is kept, never the BBS name
}

void ReadDoor32File() { ParseDoor32(ReadDropText(droploc::kDoor32), Door()); }

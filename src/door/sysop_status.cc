// The sysop's status bar and sysop help on rows 24-25 of the local screen (never sent to the caller).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "door/door.h"
#include "door/session_internal.h"
#include "platform/clock.h"
#include "platform/console.h"

namespace {

constexpr uint8_t kBar = 0x70;       // black on white
constexpr uint8_t kNode = 0x4E;      // yellow on red
constexpr uint8_t kFlag = 0xF0;      // blinking black on white

std::string Digits(long v) { return std::to_string(v); }

// A number right-aligned in `width` positions (wider numbers keep all their digits).
std::string RightAligned(long v, size_t width) {
  std::string s = Digits(v);
  return s.size() < width ? std::string(width - s.size(), ' ') + s : s;
}

// Digits grouped in threes with commas.
std::string Grouped(long v) {
  std::string s = Digits(v < 0 ? -v : v), out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (i > 0 && (s.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(s[i]);
  }
  return v < 0 ? "-" + out : out;
}

void Put(int row, int col, const std::string& text, uint8_t attr) {
  Door().console->PutText(row, std::max(col, 1), text, attr);
}

// Minutes right-aligned: four positions from column 70 above 999, else three from 71. The field
// never reaches the clock at column 75: more than 9999 minutes (a sysop who keeps adding time)
// show as 9999, less than -999 as -999.
void PutMinutes(int row, int minutes) {
  minutes = std::clamp(minutes, -999, 9999);
  if (minutes > 999)
    Put(row, 70, RightAligned(minutes, 4), kBar);
  else
    Put(row, 71, RightAligned(minutes, 3), kBar);
}

bool IsPcboardKind() { return Door().DropKind == 1 || Door().DropKind == 2; }

// Rows 24 and 25 blanked in black on white with the node number at the start of row 24.
// Returns the column after the node number.
int BlankBarRows() {
  const DoorState& d = Door();
  d.console->ShowCursor(false);
  const std::string blanks(80, ' ');
  Put(24, 1, blanks, kBar);
  Put(25, 1, blanks, kBar);
  const std::string node = DoorNodeText(d.NodeNumber);
  Put(24, 1, node, kNode);
  return 1 + static_cast<int>(node.size());
}

// The work area is rows 1-23 again, with the cursor visible at the tracked position.
void RestoreWorkArea() {
  const DoorState& d = Door();
  d.console->SetCursor(d.CursorRow, d.CursorCol);
  d.console->ShowCursor(true);
}

}  // namespace

std::string DoorClockText(const WallTime& t) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d:%02d", t.hour % 100, t.minute % 100);
  return buf;
}

bool DoorBarVisible() {
  const DoorState& d = Door();
  return d.console && d.SysopConsole && d.LocalDisplay == -1 && d.StatusLineOff == 0;
}

std::string DoorNodeText(int node) { return Digits(node) + (node < 10 ? " " : ""); }

std::string DoorTimesOnText(long timesOn) {
  if (timesOn > 999) return Grouped(timesOn);
  if (timesOn > 9) return Digits(timesOn);
  return (timesOn >= 0 ? " " : "") + Digits(timesOn) + " ";
}

void DoorStatusLine() {
  DoorUpdateTime();
  if (!DoorBarVisible()) return;
  DoorState& d = Door();
  d.HelpShown = 0;

  int col = BlankBarRows();
  const std::string who = "(" + d.BaudRate + (d.LocalOnly == 0 && d.ErrorCorrected ? "E" : "") +
                          ") " + d.UserName;
  Put(24, col, who, kBar);
  col += static_cast<int>(who.size());
  const std::string title = d.ProgramName + d.ProgramVersion;
  const int len = static_cast<int>(title.size());
  int titleCol = static_cast<int>(std::floor((79 - len) / 2.0));
  if (col > titleCol) titleCol = col + 2;
  Put(24, titleCol, title, kBar);
  PutMinutes(24, d.MinutesUsed);
  if (IsPcboardKind()) Put(24, 74, d.SysopNextFlag.substr(0, 1), kFlag);
  Put(24, 75, d.LogonTime, kBar);

  Put(25, 1, d.AnsiMode == -1 ? "G" : "A", kBar);
  Put(25, 3, "(" + d.LastCallDate + ")  ", kBar);
  Put(25, 15, "Sec(0)=" + Digits(d.SecurityLevel), kBar);
  const std::string times = "Times On=" + DoorTimesOnText(d.TimesOn) + "  Up:Dn=" +
                            Digits(d.Uploads) + ":" + Digits(d.Downloads);
  Put(25, 27, times, kBar);
  Put(25, 60, "HOME=Help", kBar);
  PutMinutes(25, d.TimeLeft);
  Put(25, 75, DoorClockText(GetClock().Now()), kBar);
  RestoreWorkArea();
}

void DoorStatusLineErase() {
  if (!DoorBarVisible()) return;
  const std::string blanks(80, ' ');
  Put(24, 1, blanks, 0x07);
  Put(25, 1, blanks, 0x07);
  RestoreWorkArea();
}

void DoorSysopHelp() {
  DoorState& d = Door();
  if (d.HelpShown == 1) {
    d.HelpShown = 0;
    if (d.LocalDisplay == -1) DoorStatusLine();
    return;
  }
  d.HelpShown = 1;
  if (!DoorBarVisible()) return;

  const int col = BlankBarRows();
  std::string keys;
  if (IsPcboardKind()) {
    keys = "ALT-N = NEXT   ALT-X = DOS    \x18 = Time+   \x19 = Time-   \x1a = Level+   "
           "\x1b = Level-";
  } else {
    keys = " \x18 = Add Time     \x19 = Subtract Time     \x1a = Add Level     "
           "\x1b = Subtract Level ";
  }
  Put(24, col, keys, kBar);
  Put(25, 1, "  F3=Print[ ]  F4=Page[ ]  F5=Shell  F7=Alarm[ ]  F8=Dump  F9=Display  F10=Chat",
      kBar);
  Put(25, 12, d.PrinterOn == -1 ? "Y" : "N", kBar);
  Put(25, 24, d.PageBell == -1 ? "Y" : "N", kBar);
  Put(25, 47, d.CallerAlarm == -1 ? "Y" : "N", kBar);
  RestoreWorkArea();
}

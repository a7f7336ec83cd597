// Screen files shown with paging, and raw animated files.
#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "door/door.h"
#include "door/door_output.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/screen_text.h"
#include "platform/port.h"
#include "platform/wait.h"

namespace {

std::string TrimBlanks(std::string_view s) {
  size_t b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return "";
  size_t e = s.find_last_not_of(' ');
  return std::string(s.substr(b, e - b + 1));
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Reads a screen file by a name matched without regard to case; nullopt when it is not there.
std::optional<std::string> ReadScreenFile(std::string_view fileName) {
  const std::string name = TrimBlanks(fileName);
  if (name.empty()) return std::nullopt;
  return ReadWholeFile(name);
}

void FileNotFound() {
  DoorNewLine(1);
  DoorPrint("File not found!", {.fg = kLightRed, .beep = true, .newline = true, .centre = true});
  DoorDelay(2);
}

bool IsPositionedAnsi(const std::vector<std::string>& lines) {
  const std::string esc = Door().Esc;
  for (const std::string& line : lines) {
    const std::string up = Upper(line);
    for (char f : {'A', 'B', 'C', 'D', 'S'})
      if (up.find(esc + "[" + f) != std::string::npos) return true;
  }
  return false;
}

void ShowPositioned(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line;
  DoorLocalWrite(all + "\r\n");
  // Such a file may clear the whole local screen: the status bar goes back on rows 24-25.
  if (DoorLocalOn() && all.find("\x1b[2J") != std::string::npos) DoorStatusLine();
  DoorCallerSend(all);
  Door().CursorRow = std::clamp(static_cast<int>(lines.size()), 1, 23);
}

void ShowPaged(const std::vector<std::string>& lines) {
  DoorState& d = Door();
  int counter = 1;
  for (const std::string& line : lines) {
    DoorLocalPlainColour();
    DoorLocalWrite(line + "\r\n");
    // No NUL after the line: a terminal that draws NUL as a blank cell would fill column 80 of a
    // 79-column frame row with it, wrap, and push every later row down by one.
    DoorCallerSend(line + d.CrLf);
    d.CursorRow = std::min(23, d.CursorRow + 1);
    d.CursorCol = 1;
    if (++counter == 22) {
      DoorPauseOrExit();
      if (Upper(d.DoorKey) == "E") return;
      counter = 1;
      DoorCls(0);
    }
  }
}

bool StopKey(int ch) { return ch == 'Q' || ch == 'q' || ch == 'X' || ch == 'x' || ch == ' '; }

// True when the caller typed Q, X or a blank, or any local key was pressed (nothing waits).
bool RawDisplayStopped() {
  DoorState& d = Door();
  if (DoorLocalKeysOn() && d.console->ReadKey() != 0) return true;
  if (DoorCallerOn()) {
    for (int ch = d.port->GetChar(); ch != 0; ch = d.port->GetChar())
      if (StopKey(ch)) return true;
  }
  return false;
}

// Waits (blocking, with the session checks) for the caller's Q, X or blank or any local key.
void WaitForStopKey() {
  DoorState& d = Door();
  DoorSyncPoint();
  for (;;) {
    DoorTimeCheck(d.LastActivity);
    if (d.LocalOnly == 0 && d.port != nullptr && d.port->CarrierLost()) DoorCarrierLost();
    if (RawDisplayStopped()) return;
    DoorFlushOutput();
    WaitForInput(DoorCallerOn() ? d.port : nullptr, DoorLocalKeysOn() ? d.console : nullptr,
                 GetClock().MonotonicMs() + 1000);
  }
}

// The file's text with the screen made ready for it (cleared in mode 1, else the cursor home);
// nullopt, with the file-not-found screen, when there is none.
std::optional<std::string> OpenShownFile(std::string_view fileName, int mode) {
  std::optional<std::string> text = ReadScreenFile(fileName);
  if (!text) {
    FileNotFound();
    return std::nullopt;
  }
  if (mode == 1)
    DoorCls(0);
  else
    DoorPrint("", {.row = 1, .col = 1});
  return text;
}

}  // namespace

void DoorShowFile(std::string_view fileName, int pauseAfter, int mode) {
  const std::optional<std::string> text = OpenShownFile(fileName, mode);
  if (!text) return;
  const std::vector<std::string> lines = SplitLines(*text);
  if (IsPositionedAnsi(lines))
    ShowPositioned(lines);
  else
    ShowPaged(lines);
  if (pauseAfter == 1) DoorPause();
}

void DoorShowTextFile(std::string_view fileName, int pauseAfter, int mode) {
  const std::optional<std::string> text = OpenShownFile(fileName, mode);
  if (!text) return;
  ShowPaged(SplitLines(ScreenSafeLines(*text)));
  if (pauseAfter == 1) DoorPause();
}

void DoorShowRaw(std::string_view fileName, int pauseMode, int noAbort) {
  std::optional<std::string> data = ReadScreenFile(fileName);
  if (!data) return FileNotFound();
  DoorState& d = Door();
  // An animated file may use the whole local screen, the status bar rows included.
  if (DoorLocalOn()) d.console->Model().SetScrollRegion(1, 25);
  for (size_t pos = 0; pos < data->size(); pos += 256) {
    if (noAbort == 0 && RawDisplayStopped()) break;
    const std::string_view piece = std::string_view(*data).substr(pos, 256);
    DoorLocalWrite(piece);
    DoorCallerSend(piece);
  }
  if (d.console != nullptr) d.console->Model().SetScrollRegion(1, 23);
  if (pauseMode == 1)
    DoorPause();
  else if (pauseMode == 2)
    WaitForStopKey();
}

// Screen files shown with paging, raw animated files, and the caller's terminal detection.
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
  return ReadWholeFile(ResolvePath(name, false));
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
  DoorCallerSend(all + std::string(1, '\0'));
  Door().CursorRow = std::clamp(static_cast<int>(lines.size()), 1, 23);
}

void ShowPaged(const std::vector<std::string>& lines) {
  DoorState& d = Door();
  int counter = 1;
  for (const std::string& line : lines) {
    DoorLocalPlainColour();
    DoorLocalWrite(line + "\r\n");
    DoorCallerSend(line + std::string(1, '\0') + d.CrLf);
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
  for (;;) {
    DoorTimeCheck(d.LastActivity);
    if (d.LocalOnly == 0 && d.port != nullptr && d.port->CarrierLost()) DoorCarrierLost();
    if (RawDisplayStopped()) return;
    WaitForInput(DoorCallerOn() ? d.port : nullptr, DoorLocalKeysOn() ? d.console : nullptr,
                 GetClock().MonotonicMs() + 1000);
  }
}

// Collects the caller's reply for up to `ms`, returning as soon as `done` says it is complete.
template <typename Done>
std::string CollectReply(int64_t ms, Done done) {
  DoorState& d = Door();
  std::string reply;
  const int64_t deadline = GetClock().MonotonicMs() + ms;
  for (;;) {
    for (int ch = d.port->GetChar(); ch != 0; ch = d.port->GetChar())
      reply += static_cast<char>(ch);
    if (done(reply) || d.port->CarrierLost() || GetClock().MonotonicMs() >= deadline) break;
    WaitForInput(d.port, nullptr, deadline);
  }
  return reply;
}

// A cursor position report: Esc "[" digits ";" digits "R" anywhere in the reply.
bool HasPositionReport(const std::string& reply) {
  for (size_t p = reply.find("\x1b["); p != std::string::npos; p = reply.find("\x1b[", p + 1)) {
    size_t i = p + 2, digits1 = 0, digits2 = 0;
    while (i < reply.size() && std::isdigit(static_cast<unsigned char>(reply[i]))) ++i, ++digits1;
    if (i >= reply.size() || reply[i] != ';' || digits1 == 0) continue;
    ++i;
    while (i < reply.size() && std::isdigit(static_cast<unsigned char>(reply[i]))) ++i, ++digits2;
    if (i < reply.size() && reply[i] == 'R' && digits2 > 0) return true;
  }
  return false;
}

}  // namespace

void DoorShowFile(std::string_view fileName, int pauseAfter, int mode) {
  std::optional<std::string> text = ReadScreenFile(fileName);
  if (!text) return FileNotFound();
  if (mode == 1)
    DoorCls(0);
  else
    DoorPrint("", {.row = 1, .col = 1});
  const std::vector<std::string> lines = SplitLines(*text);
  if (IsPositionedAnsi(lines))
    ShowPositioned(lines);
  else
    ShowPaged(lines);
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

void DoorDetectTerminal() {
  DoorState& d = Door();
  if (d.LocalOnly == 1) {
    d.AnsiMode = -1;
    return;
  }
  if (!DoorCallerOn()) return;
  if (d.RipDetect != 0) {
    d.port->FlushInput();
    d.port->Send(d.Esc + "[!");
    const std::string reply = CollectReply(1000, [](const std::string& r) {
      return Upper(r).find("RIP") != std::string::npos;
    });
    if (Upper(reply).find("RIP") != std::string::npos) d.RipMode = 1;
  }
  for (int attempt = 0; attempt < 2; ++attempt) {
    d.port->FlushInput();
    d.port->Send(d.Esc + "[6n");
    const std::string reply = CollectReply(2000, HasPositionReport);
    if (HasPositionReport(reply)) {
      d.AnsiMode = -1;
      d.port->FlushInput();
      return;
    }
  }
}

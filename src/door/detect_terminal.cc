// The caller's terminal detection: RIP graphics and ANSI cursor reports asked in one write, and,
// when the caller's character set is left to the door, whether the terminal takes UTF-8.
#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

#include "door/door.h"
#include "door/door_output.h"
#include "platform/clock.h"
#include "platform/port.h"
#include "platform/wait.h"

namespace {

constexpr int64_t kRipWindowMs = 1000;     // a RIP answer counts when it comes within this
constexpr int64_t kCursorWindowMs = 2000;  // how long each cursor query is waited for

struct PositionReport {
  int row = 0, col = 0;
  size_t begin = 0;  // where the report starts in the reply
};

// Reads a run of digits at `i` (capped, so a run of noise cannot overflow); false when none.
bool Digits(const std::string& s, size_t& i, int& value) {
  const size_t from = i;
  value = 0;
  for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i)
    value = std::min(value * 10 + (s[i] - '0'), 99999);
  return i > from;
}

// The first cursor position report in `reply`: Esc "[" row ";" column "R".
std::optional<PositionReport> FirstReport(const std::string& reply) {
  for (size_t p = reply.find("\x1b["); p != std::string::npos; p = reply.find("\x1b[", p + 1)) {
    PositionReport r;
    r.begin = p;
    size_t i = p + 2;
    if (!Digits(reply, i, r.row) || i >= reply.size() || reply[i] != ';') continue;
    ++i;
    if (Digits(reply, i, r.col) && i < reply.size() && reply[i] == 'R') return r;
  }
  return std::nullopt;
}

bool HasRip(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text.find("RIP") != std::string::npos;
}

void ReadInto(std::string& reply) {
  DoorState& d = Door();
  for (int ch = d.port->GetChar(); ch != 0; ch = d.port->GetChar())
    reply += static_cast<char>(ch);
}

std::string CursorTo(int row, int col) {
  return Door().Esc + "[" + std::to_string(row) + ";" + std::to_string(col) + "H";
}

// The RIP query and the first cursor query go out in one write. A terminal answers in order, so
// its first cursor report closes the RIP window; a silent terminal gets the RIP window and two
// cursor attempts, each window counted from its own query. Returns the first cursor report.
std::optional<PositionReport> AskTerminal() {
  DoorState& d = Door();
  const bool askRip = d.RipDetect != 0;
  const int64_t start = GetClock().MonotonicMs();
  d.port->FlushInput();
  d.port->Send((askRip ? d.Esc + "[!" : std::string()) + d.Esc + "[6n");
  bool ripOpen = askRip;
  const int64_t ripEnd = start + kRipWindowMs;
  int64_t cursorEnd = start + kCursorWindowMs;
  bool secondAttempt = false;
  std::string reply;
  for (;;) {
    ReadInto(reply);
    const std::optional<PositionReport> report = FirstReport(reply);
    const int64_t now = GetClock().MonotonicMs();
    if (ripOpen) {
      if (HasRip(reply.substr(0, report ? report->begin : reply.size()))) d.RipMode = 1;
      if (d.RipMode == 1 || report || now >= ripEnd) ripOpen = false;
    }
    if (report) {
      d.AnsiMode = -1;
      d.port->FlushInput();
      return report;
    }
    if (d.port->CarrierLost()) return std::nullopt;
    if (now >= cursorEnd) {
      if (secondAttempt) return std::nullopt;
      secondAttempt = true;
      d.port->FlushInput();
      reply.clear();
      d.port->Send(d.Esc + "[6n");
      cursorEnd = now + kCursorWindowMs;
    }
    DoorFlushOutput();
    WaitForInput(d.port, nullptr, ripOpen ? std::min(ripEnd, cursorEnd) : cursorEnd);
  }
}

// "â" (C3 A2) written where the cursor stands (column 1 when that is too near the right edge):
// a UTF-8 terminal shows one character and moves one column, a CP437 terminal shows two. Only a
// second report on the same row exactly one column on means UTF-8. The probe's cells are
// blanked and the cursor put back where the first report had it.
bool ProbeUtf8(const PositionReport& first) {
  DoorState& d = Door();
  const int row = first.row, col = first.col <= 78 ? first.col : 1;
  d.port->FlushInput();
  d.port->Send(CursorTo(row, col) + "\xC3\xA2" + d.Esc + "[6n");
  const int64_t end = GetClock().MonotonicMs() + kCursorWindowMs;
  std::string reply;
  std::optional<PositionReport> second;
  for (;;) {
    ReadInto(reply);
    second = FirstReport(reply);
    if (second || d.port->CarrierLost() || GetClock().MonotonicMs() >= end) break;
    DoorFlushOutput();
    WaitForInput(d.port, nullptr, end);
  }
  d.port->Send(CursorTo(row, col) + d.Esc + "[0m  " + CursorTo(first.row, first.col));
  d.port->FlushInput();
  return second && second->row == row && second->col == col + 1;
}

}  // namespace

void DoorDetectTerminal() {
  DoorState& d = Door();
  if (d.LocalOnly == 1) {
    d.AnsiMode = -1;
    return;
  }
  if (!DoorCallerOn()) return;
  const std::optional<PositionReport> report = AskTerminal();
  if (d.port->Charset() != CallerCharset::kAuto) return;
  // The probe is for the caller's screen alone, and never for a RIP terminal.
  const bool utf8 = report && d.RipMode == 0 && !d.port->CarrierLost() && ProbeUtf8(*report);
  d.port->SetCharset(utf8 ? CallerCharset::kUtf8 : CallerCharset::kCp437);
}

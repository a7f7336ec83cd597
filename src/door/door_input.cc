// DoorInput with its poll loop, the two pauses, DoorFlushInput and DoorDelay.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <vector>

#include "door/door.h"
#include "door/door_output.h"
#include "door/session_internal.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/port.h"
#include "platform/wait.h"

namespace {

constexpr int kMaxWrappedLines = 20;

// The input line being edited: the current screen line in DoorKey plus the lines wrapped off.
struct InputLine {
  int maxLen, echoFg, echoBg;
  bool autoEnter, echo;
  int startCol;
  bool noNewline;  // a pause asked for no line break after this input
  std::vector<std::string> wrapped;
  size_t wrappedLength = 0;

  size_t Typed() const { return Door().DoorKey.size() + wrappedLength; }
};

enum class KeyResult { kGoOn, kEnd };

void MarkActivity() {
  Door().LastActivity = DoorSecondsNow();
  Door().LastActivityMs = GetClock().MonotonicMs();
}

void EchoText(const std::string& text, const InputLine& in) {
  Door().NoCodeParse = 1;  // typed code characters show as themselves
  DoorPrint(text, {.fg = in.echoFg, .bg = in.echoBg});
}

void RubOut(InputLine& in) {
  DoorState& d = Door();
  if (!d.DoorKey.empty() && !in.echo) {
    d.DoorKey.pop_back();  // typed blind: nothing on the screen to rub out
    return;
  }
  if (!d.DoorKey.empty()) {
    d.DoorKey.pop_back();
    int row = d.CursorRow, col = d.CursorCol - 1;
    if (col < 1) {  // column 1 steps back to the last column of the previous row
      col = 80;
      row = std::max(1, row - 1);
    }
    if (DoorLocalOn()) {
      d.console->SetCursor(row, col);
      DoorLocalWrite(" ");
      d.console->SetCursor(row, col);
    }
    DoorCallerSend("\b \b");
    d.CursorRow = row;
    d.CursorCol = col;
    return;
  }
  if (in.wrapped.empty()) return;
  // Back to the end of the previous line: nothing is deleted.
  d.DoorKey = in.wrapped.back();
  in.wrapped.pop_back();
  d.CursorRow = std::max(1, d.CursorRow - 1);
  const int len = static_cast<int>(d.DoorKey.size());
  d.CursorCol = std::min(80, in.wrapped.empty() ? len + in.startCol : len + 1);
  DoorPrint("", {.fg = in.echoFg, .bg = in.echoBg, .row = d.CursorRow, .col = d.CursorCol});
  in.wrappedLength = 0;
  for (const std::string& w : in.wrapped) in.wrappedLength += w.size();
}

void WordWrap(InputLine& in) {
  DoorState& d = Door();
  if (d.CursorCol < 80 || in.wrapped.size() >= kMaxWrappedLines) return;
  const size_t p = d.DoorKey.rfind(' ');
  if (p == std::string::npos) return;  // one long word: further characters land on column 80
  std::string rest = d.DoorKey.substr(p + 1);
  in.wrapped.push_back(d.DoorKey.substr(0, p + 1));
  in.wrappedLength += p + 1;
  const int restCol = std::max(1, d.CursorCol - static_cast<int>(rest.size()));
  // A plain caller's cursor is moved back over the word by hand; ANSI callers are positioned.
  if (d.AnsiMode != -1) DoorCallerSend(std::string(rest.size(), '\b'));
  DoorPrint(std::string(rest.size(), ' '),
            {.fg = in.echoFg, .bg = in.echoBg, .col = restCol, .newline = true});
  if (!rest.empty()) EchoText(rest, in);
  d.DoorKey = rest;
}

KeyResult TakeChar(int ch, InputLine& in) {
  DoorState& d = Door();
  // Linux terminals send DEL for Backspace. Rubbing out is no activity: only printable keys
  // keep a caller from the inactivity limit (a local key counts as the sysop's, in DoorInput).
  if (ch == 8 || ch == 127) {
    RubOut(in);
    return KeyResult::kGoOn;
  }
  if (ch == 13) {
    MarkActivity();
    return KeyResult::kEnd;
  }
  if (ch < 32 || ch > 126) return KeyResult::kGoOn;  // control characters and line noise
  MarkActivity();
  if (in.maxLen > 0 && in.Typed() >= static_cast<size_t>(in.maxLen) && !in.autoEnter) {
    DoorPrint("", {.beep = true});
    return KeyResult::kGoOn;
  }
  const std::string s(1, static_cast<char>(ch));
  if (in.echo) EchoText(s, in);
  d.DoorKey += s;
  WordWrap(in);
  if (in.maxLen > 0 && in.autoEnter && in.Typed() >= static_cast<size_t>(in.maxLen))
    return KeyResult::kEnd;
  return KeyResult::kGoOn;
}

// The caller's terminal sends escape sequences of its own (cursor and function keys, a late
// answer to the cursor query): Esc "[" ... final byte and Esc "O" x are dropped whole, so their
// letters never act as keys. Esc before any other byte drops only the Esc.
bool CallerEscapeByte(int ch) {
  int& state = Door().CallerEscape;
  switch (state) {
    case 1:  // after Esc
      if (ch == '[') return state = 2, true;
      if (ch == 'O') return state = 3, true;
      state = 0;
      return ch == 27 ? (state = 1, true) : false;
    case 2:  // inside Esc "[": parameters and intermediates up to the final byte
      if (ch >= 0x20 && ch <= 0x3f) return true;
      state = 0;
      return true;
    case 3:  // Esc "O" and its one key byte
      state = 0;
      return true;
    default:
      if (ch == 27) return state = 1, true;
      return false;
  }
}

// The session checks at the top of every poll, the status refresh once per 30th second. The time
// left is recounted first, so the time limit acts in the poll of the minute that ends it.
void SessionChecks(int32_t& lastStatusSecond) {
  DoorState& d = Door();
  DoorUpdateTime();
  DoorTimeCheck(d.LastActivity);
  const int32_t now = DoorSecondsNow();
  if (now % 30 == 0 && now != lastStatusSecond) {
    lastStatusSecond = now;
    // Always: the refresh also recounts the time left, which the time limit rests on; it
    // draws only when the bar is visible.
    DoorStatusLine();
  }
}

int EffectiveInactivityLimit() {
  const int t = Door().KeyboardTimeout;
  return t < 60 ? 300 : t;
}

// The next moment one of the loop's checks can change its answer.
int64_t NextDeadline(int64_t inputDeadline) {
  const int64_t now = GetClock().MonotonicMs();
  const int32_t sec = DoorSecondsNow();
  // The inactivity limit acts once the idle whole seconds exceed it; should its moment pass
  // without the check acting, the loop looks again a second later.
  const int64_t idle = Door().LastActivityMs + (EffectiveInactivityLimit() + 1) * 1000LL;
  const int64_t candidates[] = {
      inputDeadline,                                     // the input's own time-out (0: none)
      now + static_cast<int64_t>(30 - sec % 30) * 1000,  // the status refresh
      now + static_cast<int64_t>(60 - sec % 60) * 1000,  // the next minute of the time limit
      idle > now ? idle : now + 1000,
  };
  int64_t best = now + 1000;
  bool any = false;
  for (int64_t c : candidates)
    if (c > now && (!any || c < best)) best = c, any = true;
  return best;
}

void EndInput(const InputLine& in) {
  DoorState& d = Door();
  if (!in.noNewline) DoorNewLine(1);
  if (!in.wrapped.empty()) {
    std::string all;
    for (const std::string& w : in.wrapped) all += w;
    d.DoorKey = all + d.DoorKey;
  }
}

}  // namespace

void DoorInput(const InputOptions& options) {
  const auto& [maxLen, timeout, echoFg, echoBg, autoEnter, prompt, promptFg, promptBg, row, col,
               echo] = options;
  DoorState& d = Door();
  if (DoorLocalOn()) d.console->ShowCursor(true);
  // The flag belongs to this input alone: a chat or shell the sysop opens from inside it runs
  // inputs of its own, which must neither take the flag nor leave it changed.
  const bool noNewline = d.NoNewlineAfterInput == 1;
  d.NoNewlineAfterInput = 0;
  d.DoorKey.clear();
  MarkActivity();
  // The input's own time-out counts whole seconds from the same moment as the inactivity limit,
  // so when both pass in one poll the session checks, which come first, end the session with
  // their message. Time the sysop spends in a chat or shell opened from here is not counted.
  int64_t startMs = d.LastActivityMs;
  const int64_t limitSeconds = std::llabs(static_cast<int64_t>(timeout));
  DoorPrint(prompt, {.fg = promptFg, .bg = promptBg, .row = row, .col = col, .colourCodes = true});
  // The first line starts after the prompt, so taking it back lands the cursor there.
  InputLine in{maxLen, echoFg, echoBg, autoEnter, echo, d.CursorCol, noNewline, {}, 0};
  int32_t lastStatusSecond = -1;
  DoorSyncPoint();

  for (;;) {
    SessionChecks(lastStatusSecond);
    if (d.LocalOnly == 0 && d.port != nullptr && d.port->CarrierLost()) DoorCarrierLost();
    // The local key first; the caller's byte stays waiting for the next poll when both came.
    int local = DoorLocalKeysOn() ? d.console->ReadKey() : 0;
    int remote = 0;
    if (local == 0 && DoorCallerOn()) {
      remote = d.port->GetChar();
      if (d.FossilMode == 1 && remote == '*') remote = 0;
      if (remote != 0 && CallerEscapeByte(remote)) remote = 0;
    }
    if (local != 0) {
      if (local < 256 && TakeChar(local, in) == KeyResult::kEnd) return EndInput(in);
      MarkActivity();
      const int64_t keyMs = GetClock().MonotonicMs();
      DoorSysopKey(local);
      startMs += GetClock().MonotonicMs() - keyMs;
      if (local == 27 && d.ChatActive == 1) {
        d.DoorKey = d.Esc;
        return;
      }
    } else if (remote != 0) {
      if (TakeChar(remote, in) == KeyResult::kEnd) return EndInput(in);
    }
    if (timeout != 0 && (GetClock().MonotonicMs() - startMs) / 1000 > limitSeconds) {
      d.DoorKey = "-1";
      return;
    }
    // After a key the checks run again at once: a sysop's key may have ended the caller's time.
    if (local != 0 || remote != 0) continue;
    // Returns at once when more input is waiting; otherwise blocks until the next deadline.
    DoorFlushOutput();
    WaitForInput(DoorCallerOn() ? d.port : nullptr, DoorLocalKeysOn() ? d.console : nullptr,
                 NextDeadline(timeout != 0 ? startMs + (limitSeconds + 1) * 1000 : 0));
  }
}

void DoorPause() {
  DoorState& d = Door();
  if (d.CursorRow == 23) DoorNewLine(1);
  const int row = d.CursorRow, col = d.CursorCol;
  if (d.AnsiMode == -1) {
    DoorClearEol(23, 1, 0);
    DoorPrint(" Press <%}ENTER}> to Continue ",
              {.fg = kLightRed, .row = 23, .col = 1, .centre = true, .colourCodes = true});
  } else {
    if (d.CursorRow < 23) DoorNewLine(1);
    DoorPrint(std::string(27, ' ') + " Press <ENTER> to Continue ");
  }
  d.NoNewlineAfterInput = 1;
  DoorInput({.maxLen = 80});
  if (d.AnsiMode == -1) {
    DoorClearEol(23, 1, 0);
    d.CursorRow = row;
    d.CursorCol = col;
  }
}

void DoorPauseOrExit() {
  DoorState& d = Door();
  if (d.CursorRow == 23) {
    DoorNewLine(1);
  } else {
    DoorClearEol(23, 1, 0);
  }
  // Remembered after row 23 is cleared, which for a caller puts the tracked cursor at its start:
  // what follows the pause then begins on a fresh line.
  const int row = d.CursorRow, col = d.CursorCol;
  if (d.AnsiMode == -1) {
    DoorPrint(" Press (%}ENTER}) to Continue or (%}E}) to Exit ",
              {.fg = kLightRed, .row = 23, .col = 1, .centre = true, .colourCodes = true});
  } else {
    if (d.CursorRow < 23) DoorNewLine(1);
    DoorPrint(std::string(20, ' ') + "Press (ENTER) to Continue or (E) to Exit", {.newline = true});
  }
  d.NoNewlineAfterInput = 1;
  DoorInput({.autoEnter = true});
  if (d.AnsiMode == -1) {
    DoorClearEol(23, 1, 0);
    d.CursorRow = row;
    d.CursorCol = col;
  }
}

void DoorFlushInput(int which) {
  DoorState& d = Door();
  if (which != 2 && d.port != nullptr) d.port->FlushInput();
  if (which != 1 && d.console != nullptr) d.console->FlushKeys();
}

void DoorDelay(int seconds) {
  if (seconds <= 0) return;
  DoorSyncPoint();
  DoorFlushOutput();
  const int64_t ms = static_cast<int64_t>(seconds) * 1000;
  // The waits of a session already ending (its hook, the exit, the error trap) only sleep.
  if (DoorSessionEndHookRan()) return GetClock().SleepMs(ms);
  DoorState& d = Door();
  const int64_t end = GetClock().MonotonicMs() + ms;
  for (;;) {
    // A hang-up during the wait ends the session at once, as between any two steps.
    DoorSignalCheck();
    if (d.LocalOnly == 0 && d.port != nullptr && d.port->CarrierLost()) DoorCarrierLost();
    if (GetClock().MonotonicMs() >= end) return;
    WaitForLineChange(d.LocalOnly == 0 ? d.port : nullptr, end);
  }
}

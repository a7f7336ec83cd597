// The sysop's chat with the caller (F10): both sides type into one line until the sysop's Esc.
#include <string>

#include "door/door.h"
#include "door/session_internal.h"
#include "platform/clock.h"
#include "platform/console.h"

// Starting at second 50, a 20-second chat gives (50000 + 20000) / 60000 = 1 minute; starting at
// second 0, 59 seconds give 0.
int DoorChatMinutes(int startSecondOfMinute, int64_t startMs, int64_t endMs) {
  const int64_t elapsed = endMs > startMs ? endMs - startMs : 0;
  return static_cast<int>((startSecondOfMinute * 1000LL + elapsed) / 60000);
}

void DoorChat() {
  DoorState& d = Door();
  const int savedDisplay = d.LocalDisplay;
  // The chat must show locally even if F9 had blanked the screen; the old setting returns below.
  d.LocalDisplay = -1;
  uint16_t screen[2000];
  DoorSaveScreen(screen);
  const int savedRow = d.CursorRow, savedCol = d.CursorCol;
  const std::string savedKey = d.DoorKey;

  DoorCls(0);
  // The times shown come from the wall clock, the minutes given back from the monotonic one.
  const WallTime start = GetClock().Now();
  const int64_t startMs = GetClock().MonotonicMs();
  DoorPrint("Sysop CHAT active at " + DoorClockText(start), {.newline = true});
  // While this is 1, the sysop's Esc reaches DoorKey and another F10 starts no nested chat.
  d.ChatActive = 1;
  d.CursorRow = 3;
  d.CursorCol = 1;

  // A leftover Esc would end the loop before the first line.
  d.DoorKey.clear();
  while (d.DoorKey != d.Esc) {
    DoorInput({.maxLen = 0,
               .echoFg = kLightGreen,
               .autoEnter = true,
               .promptFg = kLightCyan,
               .echo = true});
    if (d.console && d.LocalDisplay == -1) d.console->SetCursor(d.CursorRow, d.CursorCol);
  }

  d.DoorKey.clear();
  DoorNewLine(2);
  DoorPrint("Sysop CHAT ended at " + DoorClockText(GetClock().Now()), {.newline = true});
  // DoorUpdateTime subtracts TimeAdjust from the allowance, so lowering it gives the chat's
  // minutes back.
  d.TimeAdjust -= DoorChatMinutes(start.second, startMs, GetClock().MonotonicMs());
  DoorStatusLine();
  d.ChatActive = 0;

  d.LocalDisplay = savedDisplay;
  if (savedDisplay == 0 && d.console) {
    d.console->Write("\x1b[0;37;40m");
    d.console->Clear(7);
  }
  DoorPause();
  DoorRepaintScreen(screen);
  // Empty text: only the cursor moves, back to where the interrupted output stood.
  DoorPrint("", {.row = savedRow, .col = savedCol});
  d.DoorKey = savedKey;
}

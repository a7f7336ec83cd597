// What the door layer's session and sysop-console files share among themselves.
#pragma once
#include <cstdint>
#include <string>

#include "platform/clock.h"

// Draws the large "ERROR!" banner (rows 8-15 from column 20, blinking bright white on red) on
// both screens: the error trap and the failed write-back show it.
void DoorDrawErrorBanner();

// Ends the session when a hang-up or stop signal has been noted (carrier lost for a caller, the
// plain exit in local play); returns otherwise. The input poll and the sysop's shell call it.
void DoorSignalCheck();

// A start that fails before the caller's channel is open, with the caller on standard
// input/output and no sysop screen: the caller would see a blank screen until the door ends.
// Writes one plain ASCII line (CR LF) to standard output saying that the game cannot start and
// the sysop has been told, once; nothing in any other case. Called before the failure's delay.
void DoorTellCallerCannotStart();

// True when the status bar may be drawn: a sysop screen that shows the session, bar not turned off.
bool DoorBarVisible();
// The status bar's fields: the node ("7 ", "12") and the times-on count ("12,345", " 5 ").
std::string DoorNodeText(int node);
std::string DoorTimesOnText(long timesOn);

// Minutes a chat takes from the caller's time: the minute-of-day boundaries passed between its
// start and its end, counted on the monotonic clock so a chat across midnight still counts.
int DoorChatMinutes(int startSecondOfMinute, int64_t startMs, int64_t endMs);

// The terminal's work area: rows 1-23 (the bar below), or all 25 rows (a shell).
void DoorWorkArea(bool wholeScreen);

// A wall-clock time as HH:MM (the status bar's clock, the chat's start and end).
std::string DoorClockText(const WallTime& t);

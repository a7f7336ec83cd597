// The door layer's operations: output and input with colour codes, pauses, delays, screen
// files, terminal detection, start-up, exit and the error trap.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "door/door_state.h"

// The sixteen PC text colours; backgrounds use the first eight.
enum TextColour : int {
  kBlack = 0,
  kBlue = 1,
  kGreen = 2,
  kCyan = 3,
  kRed = 4,
  kMagenta = 5,
  kBrown = 6,
  kWhite = 7,
  kDarkGrey = 8,
  kLightBlue = 9,
  kLightGreen = 10,
  kLightCyan = 11,
  kLightRed = 12,
  kLightMagenta = 13,
  kYellow = 14,
  kBrightWhite = 15
};

// How DoorPrint changes the case of its text.
enum class CaseMode : int { kLower = -1, kAsIs = 0, kUpper = 1 };

// DoorPrint's options, in the order the operation has always taken them. A row or column of 0
// keeps the tracked cursor's.
struct PrintOptions {
  int fg = kBrightWhite;
  int bg = kBlack;
  bool blink = false;
  bool beep = false;  // a bell to the caller after the text
  int row = 0;
  int col = 0;
  bool newline = false;  // one line break after the text
  bool centre = false;   // centred on the row (texts under 81 columns)
  CaseMode caseMode = CaseMode::kAsIs;
  bool colourCodes = false;  // the colour-code characters switch colours
};

// DoorInput's options, in the order the operation has always taken them. A time-out of 0 waits
// for ever; a row or column of 0 keeps the tracked cursor's.
struct InputOptions {
  int maxLen = 1;
  int32_t timeout = 0;  // seconds
  int echoFg = kBrightWhite;
  int echoBg = kBlack;
  bool autoEnter = false;        // the input ends by itself once maxLen characters are typed
  std::string_view prompt = {};  // printed with colour codes on, before the input
  int promptFg = kBrightWhite;
  int promptBg = kBlack;
  int row = 0;
  int col = 0;
  bool echo = false;  // the typed characters are shown
};

// Output and input.
void DoorColourStrings(int fg, int bg, std::string& fgPiece, std::string& bgPiece);
void DoorPrint(std::string_view text, const PrintOptions& options = {});
void DoorNewLine(int count);
void DoorCls(int bg);
void DoorClearEol(int row, int col, int bg);
void DoorInput(const InputOptions& options);
void DoorPause();
void DoorPauseOrExit();
void DoorFlushInput(int which);
// Sends the caller what the channel holds back (it gathers output into few packets); called
// before every wait and delay and at exit, and after a "please wait" before long work.
void DoorFlushOutput();
void DoorDelay(int seconds);
// Called before every wait for the caller and before the program ends: every file written since
// the last call reaches the disk (nothing when nothing was written). Throws RuntimeError 57/61
// when a sync fails.
void DoorSyncPoint();

// Screen files and terminal detection.
void DoorShowFile(std::string_view fileName, int pauseAfter, int mode);
void DoorShowRaw(std::string_view fileName, int pauseMode, int noAbort);
// A text file the players wrote (a message file), shown as DoorShowFile shows a plain screen but
// without its control bytes: never as an ANSI screen.
void DoorShowTextFile(std::string_view fileName, int pauseAfter, int mode);
void DoorDetectTerminal();

// Session control.
void DoorInit();
// What the platform's waits do for the session (DoorInit installs it; tests that need it too):
// a write to a caller who takes no output and a wait for another node's lock end the session on
// its limits and signals; long lock waits and refused symbolic links go to the game log.
void DoorInstallGuards();
[[noreturn]] void DoorExit(std::string_view mode);
[[noreturn]] void DoorErrorTrap(int errorNumber, int location);
void DoorUpdateTime();
void DoorTimeCheck(int32_t& lastActivity);
[[noreturn]] void DoorCarrierLost();
int32_t DoorSecondsNow();
std::string DoorErrorText(int errorNumber);

// Sysop console (local screen only).
void DoorStatusLine();
// Blanks rows 24-25 of the local screen when the status bar is on them (the program ends).
void DoorStatusLineErase();
void DoorSysopHelp();
void DoorSysopKey(int keyCode);
void DoorChat();
void DoorShell();
void DoorSaveScreen(uint16_t* buffer);      // 2000 cells
void DoorRepaintScreen(const uint16_t* buffer);

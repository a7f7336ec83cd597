// The door layer's operations: output and input with colour codes, pauses, delays, screen
// files, terminal detection, start-up, exit and the error trap.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "door/door_state.h"

// Output and input.
void DoorColourStrings(int fg, int bg, std::string& fgPiece, std::string& bgPiece);
void DoorPrint(std::string_view text, int fg, int bg, int blink, int beep, int row, int col,
               int newline, int centre, int caseMode, int colourCodes);
void DoorNewLine(int count);
void DoorCls(int bg);
void DoorClearEol(int row, int col, int bg);
void DoorInput(int maxLen, int32_t timeout, int echoFg, int echoBg, int autoEnter,
               std::string_view prompt, int promptFg, int promptBg, int row, int col, int echo);
void DoorPause();
void DoorPauseOrExit();
void DoorFlushInput(int which);
void DoorDelay(int seconds);

// Screen files and terminal detection.
void DoorShowFile(std::string_view fileName, int pauseAfter, int mode);
void DoorShowRaw(std::string_view fileName, int pauseMode, int noAbort);
void DoorDetectTerminal();

// Session control.
void DoorInit();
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

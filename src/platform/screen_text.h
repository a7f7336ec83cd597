// Names and texts taken from files (the player file, message files, the wall, the drop file) as
// they may reach a screen: without the control bytes that would act on a terminal.
#pragma once
#include <string>
#include <string_view>

// `text` with every C0 byte (0-31), DEL (127) and C1 byte (128-159) replaced by `stand_in`, so a
// name keeps its width. The C1 range holds accented letters in CP437, but on an 8-bit terminal
// those bytes are controls (CSI, OSC ...): they are not let through either. For what players
// type (names, messages, wall notes: only 32-126 can be typed) and what the game writes of them.
std::string ScreenSafe(std::string_view text, char stand_in = '?');
// `text` with C0 bytes and DEL replaced by `stand_in`; 128-159 stay, as the CP437 letters they
// are in the game's texts (an item name with an accented letter typed into the item tool). The
// caller's channel sends them as those letters (UTF-8) or to a CP437 terminal, the local screen
// without UTF-8 as their nearest ASCII: no terminal takes them as controls.
std::string ScreenSafeCp437(std::string_view text, char stand_in = '?');
// The same for a text of lines: CR and LF stay.
std::string ScreenSafeLines(std::string_view text, char stand_in = '?');
// The nearest ASCII letter of a CP437 glyph 128-159 (Ç ü é ... ƒ: "C", "u", "e" ... "f"), for a
// local terminal that takes no UTF-8; '?' for any other byte.
char Cp437NearestAscii(unsigned char ch);

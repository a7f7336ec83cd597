// Where the door's output and input go: the caller's channel and the local screen (door-internal).
#pragma once
#include <string>
#include <string_view>

// True when output goes to the caller: a caller is on (LocalOnly 0) and a port is open.
bool DoorCallerOn();
// True when output is mirrored on a local screen that is not the caller's channel.
bool DoorLocalOn();
// True when the local keyboard is read (a local console that is not the caller's channel).
bool DoorLocalKeysOn();
// Sends bytes to the caller when one is on; nothing otherwise.
void DoorCallerSend(std::string_view bytes);
// Writes bytes through the local console device when the local screen is on.
void DoorLocalWrite(std::string_view bytes);
// DoorPrint of cells taken from the local screen (the repaint after a chat or a shell): their
// CP437 glyphs go out as they are, where every other DoorPrint text loses its control bytes.
struct PrintOptions;
void DoorPrintGlyphs(std::string_view text, const PrintOptions& options);
// Sets the local text colour back to bright white on black.
void DoorLocalPlainColour();

// The colour-code core without I/O: the two renderings of one DoorPrint text.
struct DoorRenderings {
  std::string coloured;  // leading colour sequence, text, segment sequences
  std::string plain;     // the text without codes and modifiers
};
DoorRenderings DoorRender(std::string_view text, int fg, int bg, bool blink, bool codes);
// Makes a colour sequence for foreground `fg` blinking.
std::string DoorBlinking(std::string seq, int fg);

// What the parts of MESSAGE share: the caller's record, the one-key and line prompts, the lost
// caller's end and the screens chosen by colour mode.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "data/player_file.h"
#include "messages/note_limits.h"

// Kept apart from the game's own helpers of the same names.
namespace message_menu {

// MESSAGE's own record buffer and player file.
struct MessageVisit {
  int64_t record = 0;
  std::string fileName;  // the caller's own message file
  bool loaded = false;   // the record has been read, so an end of the session may write it
  PlayerRecord player;
  PlayerFile players;
};
MessageVisit& MessageState();

// Node "999" written, files closed, DoorExit("N").
[[noreturn]] void MessageLost();
// A one-key prompt (no echo, ends at the first key): the key in capitals; "-1" ends the session.
std::string OneKey(std::string_view prompt, int row, int col, int32_t timeout);
// A line prompt of up to `maxLen` characters echoed `fg` on `bg`; "-1" ends the session.
std::string LineInput(int maxLen, int fg, int bg, int row, int col, bool autoEnter = false);
// DoorPause; a typed "-1" ends the session.
void PauseOrLost();
// vorn.NNN with colour, vorna.NNN without; the screen cleared first, no pause.
void ShowMessageScreen(std::string_view number);
// Bright white, centred on `row`.
void Centred(std::string_view text, int row, bool colourCodes);
// The caller's alias without trailing blanks.
std::string OwnAlias();
// True when the caller may leave one more note of `kind` now; otherwise the reason is shown in
// one line (row 20, two seconds) and false comes back, and the menu goes on.
bool NoteAllowed(NoteKind kind);

// Leave a message (E).
void EnterMessage();
// Write on the wall (W).
void WriteOnWall();
// Read the wall (G). False when the wall is empty (the menu goes back to its key input without
// showing its screen again), true when the menu screen is to be shown again.
bool ReadTheWall();

}  // namespace message_menu

// MESSAGE's W and G: writing a ten-line note on the wall and reading the notes newest first.
#include <string>

#include "data/values.h"
#include "door/door.h"
#include "messages/message_internal.h"
#include "messages/wall.h"
#include "platform/screen_text.h"

namespace message_menu {
namespace {

// " 1: " to " 9: ", then "10: ".
std::string LineLabel(int k) { return (k < 10 ? " " : "") + std::to_string(k) + ": "; }

// Asks again until the key is one of `allowed`, which must hold capitals because OneKey returns
// the key in upper case. A lost caller never gets back here: OneKey ends the session itself.
std::string AskUntil(std::string_view prompt, int row, int col, int32_t timeout,
                     std::string_view allowed) {
  for (;;) {
    const std::string key = OneKey(prompt, row, col, timeout);
    // The length test comes first, so an empty answer is never indexed and a longer one is not
    // judged by its first character.
    if (key.size() == 1 && allowed.find(key[0]) != std::string_view::npos) return key;
  }
}

// One note: the writer's line, then the lines that are not blank, shown as stored.
void ShowNote(const WallRecord& note) {
  DoorCls(0);
  DoorPrint("Entered by: " + ScreenSafe(TrimRight(note.EnteredBy)) + "   on: " + ScreenSafe(note.EnteredOn),
            {.fg = kYellow, .row = 1, .col = 1, .centre = true, .colourCodes = true});
  for (int k = 1; k <= kWallLines; ++k) {
    const std::string& line = note.WallLine[static_cast<size_t>(k)];
    if (Trim(line).empty()) continue;
    DoorPrint(LineLabel(k) + ScreenSafe(line), {.bg = kBlue, .row = k + 1, .col = 1});
  }
}

}  // namespace

void WriteOnWall() {
  if (!NoteAllowed(NoteKind::kWall)) return;
  DoorCls(0);
  Centred("Please enter your message.", 4, 0);
  DoorPrint("    .........1.........2.........3.........4.........5.........6.........7",
            {.bg = kBlue, .row = 9, .col = 1});
  for (int k = 1; k <= kWallLines; ++k) {
    std::string frame = LineLabel(k).substr(0, 3);
    // Four columns of label and 70 of text make 74, which is why the input below starts in column
    // 5.
    frame.resize(74, ' ');
    DoorPrint(frame, {.bg = kBlue, .row = 9 + k, .col = 1});
  }
  WallRecord note;
  for (int k = 1; k <= kWallLines; ++k) {
    note.WallLine[static_cast<size_t>(k)] = LineInput(kWallLineWidth, 14, 1, 9 + k, 5);
  }
  const bool anonymous =
      AskUntil("Make this an ANONYMOUS message (`Y` or ^N^)?", 20, 5, 180, "YN") == "Y";
  note.EnteredBy = anonymous ? "ANONYMOUS" : OwnAlias();
  // An abort leaves before the append and the count, so it costs nothing of the day's share.
  if (AskUntil("[`S`]ave [`A`]bort", 21, 5, 180, "SA") == "A") return;
  note.EnteredOn = TodayText();
  if (!NoteAllowed(NoteKind::kWall)) return;  // the disk may have filled while it was typed
  AppendWall(note);
  // Counted only after the append; if that throws, the note is not charged to the writer.
  CountNote(OwnAlias(), NoteKind::kWall);
}

bool ReadTheWall() {
  const int64_t count = WallCount();
  if (count == 0) {
    Centred("No messages on the ^WALL^!", 20, 1);
    DoorDelay(1);
    DoorClearEol(20, 1, 0);
    return false;
  }
  // The highest number is the newest note. The count is taken once, so notes added by another node
  // during the reading are not shown on this pass.
  for (int64_t n = count; n >= 1; --n) {
    ShowNote(ReadWall(n));
    if (AskUntil("[`N`]ext Message or [`Q`]uit", 13, 1, 240, "NQ") == "Q") return true;
  }
  Centred("Last message!", 21, 0);
  DoorDelay(1);
  return true;
}

}  // namespace message_menu

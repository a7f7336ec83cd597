// MESSAGE's E: the recipient search (or the alias LIST), the five-line editor and the entry
// appended to the recipient's message file.
#include <string>
#include <vector>

#include "data/player_file.h"
#include "data/values.h"
#include "door/door.h"
#include "messages/message_file.h"
#include "messages/message_internal.h"
#include "platform/screen_text.h"

namespace message_menu {
namespace {

constexpr int kEditorLines = 5;
constexpr int kNamesPerScreen = 20;

// Every alias as stored, centred, twenty to a screen.
void ListAliases() {
  PlayerFile& players = MessageState().players;
  DoorCls(0);
  const int64_t count = players.Count();
  for (int64_t r = 1; r <= count; ++r) {
    const int row = static_cast<int>((r - 1) % kNamesPerScreen) + 1;
    DoorPrint(ScreenSafe(players.Read(r).Alias), {.row = row, .col = 1, .centre = true});
    if (r % kNamesPerScreen == 0) {
      PauseOrLost();
      DoorCls(0);
    }
  }
  PauseOrLost();
}

// The first player, in record order, whose trimmed alias holds `search` and whom the caller
// takes with Y; 0 when none is taken.
int64_t ChooseRecipient(const std::string& search) {
  PlayerFile& players = MessageState().players;
  for (int64_t r = 1; r <= players.Count(); ++r) {
    const std::string alias = players.Read(r).Alias;
    if (Trim(alias).find(search) == std::string::npos) continue;
    DoorClearEol(15, 1, 0);
    Centred("Is `" + ScreenSafe(TrimRight(alias)) + "` who you want to leave a message? (`Y` or ^N^)", 15, 1);
    if (OneKey("", 22, 1, 240) == "Y") return r;
  }
  return 0;
}

// The editor under screen 006: the sender and the lines to store, or false when aborted.
bool EditMessage(std::string& sender, std::vector<std::string>& lines) {
  DoorPrint("   .........1.........2.........3.........4.........5.........6.........7",
            {.bg = kBlue, .row = 9, .col = 1});
  for (int i = 1; i <= kEditorLines; ++i) {
    std::string frame = std::to_string(i) + ":";
    frame.resize(73, ' ');
    DoorPrint(frame, {.bg = kBlue, .row = 9 + i, .col = 1});
  }
  std::vector<std::string> typed;
  for (int i = 1; i <= kEditorLines; ++i) typed.push_back(LineInput(70, 14, 1, 9 + i, 4));
  const bool anonymous = OneKey("Make this an ANONYMOUS message (`Y` or ^N^)?", 15, 4, 180) == "Y";
  for (;;) {
    const std::string key = OneKey("[`S`]ave [`A`]bort", 16, 4, 180);
    if (key == "A") return false;
    if (key == "S") break;
  }
  sender = anonymous ? "ANONYMOUS" : OwnAlias();
  // Line 1 always; the others up to the first empty one.
  lines.push_back(typed[0]);
  for (int i = 1; i < kEditorLines && !typed[static_cast<size_t>(i)].empty(); ++i) {
    lines.push_back(typed[static_cast<size_t>(i)]);
  }
  return true;
}

}  // namespace

void EnterMessage() {
  if (!NoteAllowed(NoteKind::kMessage)) return;
  ShowMessageScreen("005");
  const std::string search = Upper(Trim(LineInput(20, 10, 0, 4, 17, 1)));
  if (search == "LIST") return ListAliases();
  const int64_t recipient = ChooseRecipient(search);
  if (recipient == 0) {
    Centred("Player Not Found!", 20, 0);
    DoorDelay(2);
    return;
  }
  ShowMessageScreen("006");
  std::string sender;
  std::vector<std::string> body;
  if (!EditMessage(sender, body)) return;
  std::vector<std::string> entry{"Message from " + sender + " on " + TodayText()};
  entry.insert(entry.end(), body.begin(), body.end());
  if (!NoteAllowed(NoteKind::kMessage)) return;  // the disk may have filled while it was typed
  AppendMessageEntry(MessageFileFor(recipient), entry);
  CountNote(OwnAlias(), NoteKind::kMessage);
}

}  // namespace message_menu

// MESSAGE: the message menu with reading and killing the own message file, the shared prompts,
// the lost caller's end and the module's run-time error handler.
#include "messages/message.h"

#include "data/player_file.h"
#include "data/values.h"
#include "door/door.h"
#include "messages/message_file.h"
#include "messages/message_internal.h"
#include "platform/lock.h"
#include "platform/runtime_error.h"

namespace message_menu {
namespace {

// Node "999" on the record as the file holds it now: MESSAGE changes nothing else, and another
// node may have changed the record (a theft, an attack) since it was read at entry.
void SaveOffline() {
  MessageVisit& v = MessageState();
  if (!v.loaded) return;
  v.loaded = false;  // once, even when the write fails
  if (!v.players.IsOpen()) v.players.Open();
  RecordLock lock(v.players.raw().fd(), (v.record - 1) * kPlayerRecordSize, kPlayerRecordSize);
  PlayerRecord now = v.players.Read(v.record);
  now.Node = "999";
  v.players.Write(v.record, now);
}

// R: the file shown, then the kill question until Y or N.
void ReadOwnMessages() {
  MessageVisit& v = MessageState();
  DoorShowTextFile(v.fileName, 0, 1);
  if (Door().DoorKey == "-1") MessageLost();
  PauseOrLost();
  for (;;) {
    DoorClearEol(21, 1, 0);
    DoorClearEol(22, 1, 0);
    const std::string key = OneKey("Kill your message file? [`Y`]es or [`N`]o", 21, 2, 180);
    if (key == "Y") KillMessageFile(v.fileName);
    if (key == "Y" || key == "N") return;
  }
}

// K: killed without asking; the menu's key input follows.
void KillOwnMessages() {
  KillMessageFile(MessageState().fileName);
  Centred("Your Message File Has Been ^Killed^!", 20, 1);
  DoorDelay(1);
  DoorClearEol(20, 1, 0);
}

void Menu() {
  for (;;) {
    ShowMessageScreen("004");
    bool again = false;
    while (!again) {
      const std::string key = OneKey("", 22, 1, 240);
      again = true;
      if (key == "R") {
        ReadOwnMessages();
      } else if (key == "E") {
        EnterMessage();
      } else if (key == "W") {
        WriteOnWall();
      } else if (key == "G") {
        again = ReadTheWall();
      } else if (key == "M") {
        return;
      } else {
        if (key == "K") KillOwnMessages();
        again = false;
      }
    }
  }
}

}  // namespace

MessageVisit& MessageState() {
  static MessageVisit visit;
  return visit;
}

void MessageLost() {
  SaveOffline();
  MessageState().players.Close();
  DoorExit("N");
}

std::string OneKey(std::string_view prompt, int row, int col, int32_t timeout) {
  DoorInput({.timeout = timeout, .autoEnter = true, .prompt = prompt, .row = row, .col = col});
  if (Door().DoorKey == "-1") MessageLost();
  return Upper(Door().DoorKey);
}

std::string LineInput(int maxLen, int fg, int bg, int row, int col, bool autoEnter) {
  DoorInput({.maxLen = maxLen,
             .timeout = 240,
             .echoFg = fg,
             .echoBg = bg,
             .autoEnter = autoEnter,
             .promptBg = bg,
             .row = row,
             .col = col,
             .echo = true});
  if (Door().DoorKey == "-1") MessageLost();
  return Door().DoorKey;
}

void PauseOrLost() {
  DoorPause();
  if (Door().DoorKey == "-1") MessageLost();
}

void ShowMessageScreen(std::string_view number) {
  const std::string name = (Door().ColourMode == -1 ? "vorn." : "vorna.") + std::string(number);
  DoorShowFile(name, 0, 1);
  if (Door().DoorKey == "-1") MessageLost();
}

void Centred(std::string_view text, int row, bool colourCodes) {
  DoorPrint(text, {.row = row, .col = 1, .centre = true, .colourCodes = colourCodes});
}

std::string OwnAlias() { return TrimRight(MessageState().player.Alias); }

bool NoteAllowed(NoteKind kind) {
  const std::string refusal = NoteRefusal(OwnAlias(), kind);
  if (refusal.empty()) return true;
  DoorClearEol(20, 1, 0);
  Centred(refusal, 20, 0);
  DoorDelay(2);
  DoorClearEol(20, 1, 0);
  return false;
}

}  // namespace message_menu

void MESSAGE(Single& recordNumber, std::string& messageFileName) {
  using namespace message_menu;
  MessageVisit& v = MessageState();
  v.players.Close();
  v.loaded = false;
  v.player = PlayerRecord();
  v.record = static_cast<int64_t>(recordNumber);
  v.fileName = messageFileName;
  try {
    v.players.Open();
    v.player = v.players.Read(v.record);
    v.loaded = true;
    Menu();
    v.loaded = false;
    v.players.Close();
  } catch (const RuntimeError& e) {
    try {
      SaveOffline();
    } catch (const RuntimeError&) {
      // The record cannot be written either; the trap still logs the first error.
    }
    v.players.Close();
    DoorErrorTrap(e.number, e.location != 0 ? e.location : kMessageLocation);
  }
}

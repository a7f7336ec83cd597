// The sysop's keys on the local keyboard: time, security level, toggles, chat, shell, F8, F9.
#include <string>

#include "door/door.h"
#include "door/session_internal.h"
#include "platform/console.h"

namespace {

void AddTime() {
  Door().TimeAdjust -= 5;
  DoorStatusLine();
}

void SubtractTime() {
  Door().TimeAdjust += 5;
  DoorStatusLine();
}

void LowerLevel() {
  --Door().SecurityLevel;
  DoorStatusLine();
}

void RaiseLevel() {
  ++Door().SecurityLevel;
  DoorStatusLine();
}

// Esc only means something inside a chat: it ends the running input line, and so the chat.
void EndChatLine() {
  if (Door().ChatActive == 1) Door().DoorKey = Door().Esc;
}

// The help appears again with the new value.
void ShowToggled(int& flag) {
  flag = flag == -1 ? 0 : -1;
  Door().HelpShown = 0;
  DoorSysopHelp();
}

void TogglePrinter() { ShowToggled(Door().PrinterOn); }
void TogglePageBell() { ShowToggled(Door().PageBell); }
void ToggleCallerAlarm() { ShowToggled(Door().CallerAlarm); }

void DumpCaller() { DoorExit("Y"); }

void ToggleLocalDisplay() {
  DoorState& d = Door();
  Console* c = d.console;
  if (d.LocalDisplay == 0) {
    d.LocalDisplay = -1;
    c->Clear(7);
    c->PutText(24, 1, std::string(80, ' '), 0x70);
    c->PutText(25, 1, std::string(80, ' '), 0x70);
    DoorWorkArea(false);
    c->Write("\x1b[0;37;40m");
    c->SetCursor(1, 1);
    DoorStatusLine();
  } else {
    // The whole local screen goes blank, the bar too; the caller notices nothing.
    d.LocalDisplay = 0;
    c->Clear(7);
    c->ShowCursor(false);
  }
}

void StartChat() {
  if (Door().ChatActive != 1) DoorChat();
}

// The next-caller flag of the PCBoard kinds: the key's letter, or a blank when it already is.
void ToggleNextFlag(const char* letter) {
  DoorState& d = Door();
  if (d.DropKind != 1 && d.DropKind != 2) return;
  d.SysopNextFlag = d.SysopNextFlag == letter ? " " : letter;
  if (d.LocalDisplay == -1) DoorStatusLine();
}

void FlagDos() { ToggleNextFlag("X"); }
void FlagNext() { ToggleNextFlag("N"); }

struct SysopKeyAction {
  int code;
  void (*action)();
};

constexpr SysopKeyAction kSysopKeys[] = {
    {pckey::kUp, AddTime},          {pckey::kDown, SubtractTime},
    {pckey::kLeft, LowerLevel},     {pckey::kRight, RaiseLevel},
    {pckey::kEsc, EndChatLine},     {pckey::kHome, DoorSysopHelp},
    {pckey::kF3, TogglePrinter},    {pckey::kF4, TogglePageBell},
    {pckey::kF5, DoorShell},        {pckey::kF7, ToggleCallerAlarm},
    {pckey::kF8, DumpCaller},       {pckey::kF9, ToggleLocalDisplay},
    {pckey::kF10, StartChat},       {pckey::kAltX, FlagDos},
    {pckey::kAltN, FlagNext},
};

}  // namespace

void DoorWorkArea(bool wholeScreen) {
  if (Console* c = Door().console) c->Write(wholeScreen ? "\x1b[1;25r" : "\x1b[1;23r");
}

void DoorSysopKey(int keyCode) {
  // Only a sysop screen has sysop keys; keys the table does not know do nothing.
  if (!Door().console || !Door().SysopConsole) return;
  for (const SysopKeyAction& k : kSysopKeys) {
    if (k.code == keyCode) {
      k.action();
      return;
    }
  }
}

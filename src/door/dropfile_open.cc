// Opening the drop files and the failure paths of the readers.
#include <cstdlib>

#include "door/door.h"
#include "door/dropfile_parse.h"
#include "door/session_internal.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/runtime_error.h"

std::string ResolveDropPath(std::string_view path) { return ResolvePath(path, false); }

void DropBell() {
  DoorState& d = Door();
  DoorPrint("", {.beep = true});
  if (d.console && d.SysopConsole && d.LocalDisplay == -1) d.console->Write("\a");
}

void DropEnd() {
  DoorRunSessionEndHook();
  throw SessionEnd{1};
}

std::string ReadDropText(int location) {
  DoorState& d = Door();
  d.DropFileActual = ResolveDropPath(d.DropFilePath);
  std::optional<std::string> text;
  const int64_t length = FileLength(d.DropFileActual);
  if (length > kMaxDropFile) DoorErrorTrap(57, location);
  if (length >= 0) text = ReadWholeFile(d.DropFileActual);
  if (!text) {
    DoorCls(0);
    DropBell();
    DoorPrint("Error reading System File!!", {.fg = kLightRed, .row = 19, .col = 20});
    DoorTellCallerCannotStart();
    DoorDelay(3);
    DoorErrorTrap(53, location);
  }
  return *text;
}

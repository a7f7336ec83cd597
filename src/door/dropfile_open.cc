// Opening the drop files and the failure paths of the readers.
#include <cstdlib>
#include <filesystem>

#include "data/values.h"
#include "door/door.h"
#include "door/dropfile_parse.h"
#include "door/session_internal.h"
#include "door/sysop_log.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/runtime_error.h"

// Finds a drop file on disk, reads it whole and carries the ways a start-up gives up. ReadDropText
// turns DropFilePath into DropFileActual, checks the length before reading and returns the text
// for a reader to parse. On a failure it tells the sysop first and then goes to DoorErrorTrap,
// while DropEnd runs the session-end hook before it throws SessionEnd.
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

void DropTellSysop(std::string_view why) {
  if (!Door().SysopConsole) LogStartRefusalForSysop(why);
}

std::string DropFileNamedText() {
  const DoorState& d = Door();
  const std::string named = d.DropFileNamed.empty() ? d.DropFilePath : d.DropFileNamed;
  // While ReadUserInfoFile has DOOR.SYS in DropFilePath, "/bbs/userinfo.dat" upper-cased no longer
  // equals "/BBS/DOOR.SYS", so the path is shown instead.
  std::string text = "the drop file " + (Upper(named) == d.DropFilePath ? named : d.DropFilePath);
  return text + (d.DropFileNamedIn.empty() ? " (named on the command line)"
                                           : " (named in " + d.DropFileNamedIn + ")");
}

std::string ReadDropText(int location) {
  DoorState& d = Door();
  d.DropFileActual = ResolveDropPath(d.DropFilePath);
  std::optional<std::string> text;
  const int64_t length = FileLength(d.DropFileActual);
  if (length > kMaxDropFile) {
    DropTellSysop(DropFileNamedText() + " is too long to be a drop file");
    DoorErrorTrap(57, location);
  }
  // A negative length skips the read and leaves text empty, which leads to the same refusal as a
  // failed read.
  if (length >= 0) text = ReadWholeFile(d.DropFileActual);
  if (!text) {
    std::error_code ec;
    DropTellSysop(DropFileNamedText() +
                  (std::filesystem::exists(d.DropFileActual, ec) ? " cannot be read"
                                                                 : " is missing"));
    DoorCls(0);
    DropBell();
    DoorPrint("Error reading System File!!", {.fg = kLightRed, .row = 19, .col = 20});
    DoorTellCallerCannotStart();
    DoorDelay(3);
    DoorErrorTrap(53, location);
  }
  // The dereference relies on DoorErrorTrap not returning.
  return *text;
}

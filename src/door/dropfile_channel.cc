// The caller's channel a DOOR32.SYS means: the host's socket or standard input/output, decided
// from its comm type and handle and what the host handed over at the start; logged once.
#include <string>

#include "data/state_files.h"
#include "data/values.h"
#include "door/door.h"
#include "door/dropfile.h"
#include "door/dropfile_parse.h"
#include "platform/port_inherited.h"

namespace {

std::string ChoiceText(const PortChoice& c) {
  switch (c.kind) {
    case PortChoice::Kind::kStdio: return "stdio";
    case PortChoice::Kind::kDevice: return c.device;
    case PortChoice::Kind::kDescriptor:
      return (c.telnet ? "telnet:" : "fd:") + std::to_string(c.fd);
    case PortChoice::Kind::kMemory: return "memory";
    case PortChoice::Kind::kNone: break;
  }
  return "none";
}

// One line in the game log; a log that cannot be written does not stop the session.
void LogChannel(const std::string& text) {
  try {
    AppendGameLog({TodayText() + " " + TimeText() + " " + text});
  } catch (...) {
  }
}

}  // namespace

PortChoice DoorDropFileChannel(const PortChoice& environment, bool environment_set) {
  const DoorState& d = Door();
  if (d.DropKind != dropkind::kDoor32) return environment;
  const std::string head = "DOOR32.SYS comm type " + std::to_string(d.CommType) + ", handle " +
                           std::to_string(d.CommHandle) + ": ";
  if (environment_set) {
    LogChannel(head + "BRINDLOX_PORT decides (" + ChoiceText(environment) + ")");
    return environment;
  }
  std::string why;
  const FdKind handle_kind =
      d.CommHandle >= 0 ? StartKindOf(static_cast<int>(d.CommHandle)) : FdKind::kClosed;
  const PortChoice choice =
      HostHandleChoice(d.CommType, d.CommHandle, StartKindOf(0), handle_kind, why);
  LogChannel(head + why);
  return choice;
}

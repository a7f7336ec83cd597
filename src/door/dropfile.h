// The door configuration file, the drop-file readers (GETSYS) and the system-file write-back
// (PUTSYS).
#pragma once
#include <string>
#include <string_view>

#include "platform/port.h"

// Reads the door configuration file named by the first word of the command line and the drop
// file it names, or the drop file itself when the first word names one (the BBS and sysop names
// then come from the game directory's brindlox.cfg); fills the caller fields of Door().
// Failures go to DoorErrorTrap.
void DoorReadConfig();
// The caller's channel once the drop file is read. A DOOR32.SYS chooses it by its comm type and
// handle unless BRINDLOX_PORT is set (`environment_set`); every other kind keeps `environment`.
// For a DOOR32.SYS the choice is written to the game log.
PortChoice DoorDropFileChannel(const PortChoice& environment, bool environment_set);
// Writes the BBS's file back according to Door().DropKind. Returns false for a kind without a
// write-back table (the caller shows "Error writing System File!!"); kinds 5 (DOOR32.SYS) and 9 (GTUSER.BBS) write nothing
// and return true.
bool DoorWriteBack();

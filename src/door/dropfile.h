// The door configuration file, the drop-file readers (GETSYS) and the system-file write-back
// (PUTSYS).
#pragma once
#include <string>
#include <string_view>

// Reads the door configuration file named by the first word of the command line and the drop
// file it names; fills the caller fields of Door(). Failures go to DoorErrorTrap.
void DoorReadConfig();
// Writes the BBS's file back according to Door().DropKind. Returns false for a kind without a
// write-back table (the caller shows "Error writing System File!!"); kinds 5 and 9 write nothing
// and return true.
bool DoorWriteBack();

// MESSAGE: the message menu, where players read and clear their own message file, leave a
// message for another player, write on the wall and read it.
#pragma once
#include <string>

#include "data/values.h"

// Error location of MESSAGE in KELVANE.ERR.
constexpr int kMessageLocation = 900;

// Reads record `recordNumber` of the player file at entry and runs the menu until M. The record
// is written only when the screen ends the session: a caller lost at a prompt (Node "999",
// then DoorExit("N")) or a run-time error (Node "999", then DoorErrorTrap).
void MESSAGE(Single& recordNumber, std::string& messageFileName);

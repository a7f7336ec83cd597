// The start-up's refusal of a game directory on a shared volume whose settings lose updates.
#pragma once
#include <string_view>

// After DoorInit: a game directory on a GlusterFS mount without the settings two machines need
// (platform/mount_check.h) is named in one line to the game log and the sysop's log, and the
// door ends through the error trap (error 75). BRINDLOX_SHARED_OK=1 lets it start.
void RefuseUnsafeSharedVolume();

// One line for the sysop, outside the caller's view: the game log and the sysop's log.
void TellSysop(std::string_view line);

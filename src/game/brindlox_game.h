// The door game's session: the command line, the offline repair, the usage text, and a whole
// session from the door's start-up to its end.
#pragma once
#include <string_view>

// Runs BRINDLOX with the command-line tail as given and returns the exit status. The devices
// (Door().port, Door().console, Door().SysopConsole) are set up by the caller.
int RunBrindlox(std::string_view commandTail);

// The pieces, callable on their own (tests).
enum class CommandKind { kUsage, kOffline, kSession };
CommandKind ClassifyCommandTail(std::string_view commandTail);
void ShowUsage();       // the local console cleared and the three usage lines
void OfflineRepair();   // every record's Node set to "999"

// A session after DoorInit: start-up steps 2 to 22, the player entry, the main menu and the
// quit. Never returns normally: every end goes through DoorExit or DoorErrorTrap. `localLogon`
// asks for the name and node on the local console first (the tail "LOCAL").
[[noreturn]] void RunGameSession(bool localLogon);

// Installs the game's session-end hook (the loaded record saved offline).
void InstallSessionEndHook();

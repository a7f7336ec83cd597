// Raw mode for terminals, with the saved modes put back on every way out.
#pragma once
#include <termios.h>

// Raw, no-echo, no signals, no input or output processing; the speed is left alone.
void MakeRawModes(termios& t);

// Saves the modes of `fd` and sets `modes` on it; the saved modes are put back by
// RestoreTtyModes(slot), by RestoreAllTtyModes and at exit. Returns the slot, -1 on failure.
int SetTtyModes(int fd, const termios& modes);
void RestoreTtyModes(int slot);
// Puts every saved terminal back. Async-signal-safe: meant for fatal-signal handlers too.
void RestoreAllTtyModes();
// SIGTERM, SIGINT, SIGQUIT and SIGABRT put the terminals back before the program ends (only
// where the program left the signal's default; done by the first SetTtyModes). A program's own
// handler for those signals calls RestoreAllTtyModes itself.
void InstallTtyRestoreOnFatalSignals();

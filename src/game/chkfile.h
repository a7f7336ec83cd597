// CHKFILE: creates every missing or empty state file of the game directory with its defaults,
// removes the temporary files a crash left behind, and
// counts this game start in tplay.dat. Called once at start-up, before the settings are read.
#pragma once

// Throws RuntimeError when a file cannot be written or tplay.dat cannot be read.
void CHKFILE();

// CHKFILE: creates every missing state file of the game directory with its default contents and
// counts this game start in tplay.dat. Called once at start-up, before the settings are read.
#pragma once

// Throws RuntimeError when a file cannot be written or tplay.dat cannot be read.
void CHKFILE();

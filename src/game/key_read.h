// The standard key read of the game screens: one hot key, no echo, a 240-second time-out, the
// cursor at row 22, column 1.
#pragma once
#include "door/door.h"

inline constexpr InputOptions kStandardKeyRead{
    .timeout = 240, .echoFg = kBlack, .autoEnter = true, .promptFg = kBlack, .row = 22, .col = 1};

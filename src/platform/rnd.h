// RND: one uniform generator of 32-bit floats in [0, 1), seeded from the time of day.
#pragma once
#include <cstdint>

// Next number in [0, 1).
float RND();
// Seeds from the time of day (seconds since midnight). When the environment variable
// BRINDLOX_SEED holds a number, that number replaces the time of day at every seeding,
// so a whole run is reproducible.
void Randomize();
// Seeds with a given value (tests).
void RandomizeWith(uint32_t seed);

// RND: a PCG32 generator giving 24-bit floats in [0, 1), seeded from the time of day.
#include "platform/rnd.h"

#include <cstdlib>
#include <string>

#include "platform/clock.h"

namespace {

uint64_t state = 0x853c49e6748fea9bULL;
constexpr uint64_t kIncrement = 0xda3e39cb94b95bdbULL;  // odd stream constant

uint32_t Next() {
  uint64_t old = state;
  state = old * 6364136223846793005ULL + kIncrement;
  uint32_t xorshifted = static_cast<uint32_t>(((old >> 18) ^ old) >> 27);
  uint32_t rot = static_cast<uint32_t>(old >> 59);
  return (xorshifted >> rot) | (xorshifted << ((32 - rot) & 31));
}

// The seed from BRINDLOX_SEED when it holds a whole number.
bool SeedFromEnvironment(uint32_t& seed) {
  const char* text = std::getenv("BRINDLOX_SEED");
  if (text == nullptr || *text == '\0') return false;
  char* end = nullptr;
  long long v = std::strtoll(text, &end, 10);
  while (end && (*end == ' ' || *end == '\t')) ++end;
  if (end == text || *end != '\0') return false;
  seed = static_cast<uint32_t>(v);
  return true;
}

}  // namespace

float RND() {
  // 24 bits fit a float's mantissa exactly, so the result is never rounded up to 1.0.
  return static_cast<float>(Next() >> 8) / 16777216.0f;
}

void RandomizeWith(uint32_t seed) {
  state = 0;
  Next();
  state += 0x9e3779b97f4a7c15ULL ^ seed;
  Next();
}

void Randomize() {
  uint32_t seed;
  if (!SeedFromEnvironment(seed)) seed = static_cast<uint32_t>(SecondsSinceMidnight());
  RandomizeWith(seed);
}

// Tests of RND: range, seeding, the fixed seed from the environment, and the banner glyphs.
#include "platform/rnd.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <vector>

#include "platform/clock.h"
#include "platform/font.h"

namespace {

// Advances the one generator behind RND by n draws, so two calls in a row give different stretches
// of the sequence. Tests that compare draws therefore reseed before each call.
std::vector<float> Draw(int n) {
  std::vector<float> v;
  for (int i = 0; i < n; ++i) v.push_back(RND());
  return v;
}

TEST(RND, StaysInRangeAndSpreadsEvenly) {
  // The fixed seed gives the same bucket counts on every run, so the limits below cannot fail by
  // chance.
  RandomizeWith(12345);
  int buckets[16] = {};
  const int n = 160000;
  for (int i = 0; i < n; ++i) {
    float r = RND();
    ASSERT_GE(r, 0.0f);
    ASSERT_LT(r, 1.0f);
    // ASSERT_LT has already ended the test for r of 1.0 or more, which would index past bucket 15.
    ++buckets[static_cast<int>(r * 16)];
  }
  for (int b : buckets) {  // 10000 expected each; 5 standard deviations is about 490
    EXPECT_GT(b, 9500);
    EXPECT_LT(b, 10500);
  }
}

TEST(RND, SameSeedSameSequenceOtherSeedOther) {
  RandomizeWith(7);
  auto a = Draw(20);
  RandomizeWith(7);
  EXPECT_EQ(Draw(20), a);
  RandomizeWith(8);
  EXPECT_NE(Draw(20), a);
}

TEST(RND, RandomizeUsesTimeOfDayUnlessASeedIsSet) {
  unsetenv("BRINDLOX_SEED");
  FakeClock clock({2022, 1, 1, 10, 0, 0});
  SetClock(&clock);
  Randomize();
  auto at_ten = Draw(10);
  // Ten o'clock is 36000 seconds after midnight, the seed Randomize must have used.
  RandomizeWith(10 * 3600);
  EXPECT_EQ(Draw(10), at_ten);
  clock.Advance(1000);
  Randomize();
  EXPECT_NE(Draw(10), at_ten);

  setenv("BRINDLOX_SEED", "4242", 1);
  Randomize();
  auto fixed = Draw(10);
  clock.Advance(3600000);
  Randomize();  // the time of day no longer matters
  EXPECT_EQ(Draw(10), fixed);
  RandomizeWith(4242);
  EXPECT_EQ(Draw(10), fixed);

  // Text that is no number must fall back to the time of day, not to some constant seed.
  setenv("BRINDLOX_SEED", "not a number", 1);
  Randomize();
  auto from_time = Draw(10);
  RandomizeWith(static_cast<uint32_t>(SecondsSinceMidnight()));
  EXPECT_EQ(Draw(10), from_time);
  unsetenv("BRINDLOX_SEED");
  SetClock(nullptr);
}

TEST(BannerGlyph, DrawsTheBannerLettersOnly) {
  for (char c : {'E', 'R', 'O', '!'}) {
    auto g = BannerGlyph(c);
    int dots = 0;
    for (uint8_t row : g) dots += __builtin_popcount(row);
    EXPECT_GT(dots, 8) << c;
  }
  EXPECT_NE(BannerGlyph('E'), BannerGlyph('R'));
  EXPECT_NE(BannerGlyph('O'), BannerGlyph('R'));
  // A character without a glyph gives eight empty rows.
  EXPECT_EQ(BannerGlyph('X'), (std::array<uint8_t, 8>{}));
}

}  // namespace

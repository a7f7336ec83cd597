// The game's arithmetic rounds after the multiply and again after the add on every processor:
// at these draws one fused multiply-add (arm64 contracts a*b+c into one by default) rounds only
// once and gives a number one lower, so the same seed would play differently on another board.
#include <gtest/gtest.h>

#include <cstdint>

#include "data/values.h"
#include "game/attack.h"
#include "game/draws.h"

namespace {

// RND's values are k / 2^24; k names a draw exactly.
float Draw(uint32_t k) { return static_cast<float>(k) / 16777216.0f; }

TEST(DrawRoundingTest, DrawsJustBelowAWholeNumberRoundUpToIt) {
  const struct {
    uint32_t k;
    float scale, offset;
    int value;
  } cases[] = {
      // A find's condition, INT(RND*80+20): the four draws of 2^24 where one rounding differs.
      {9437183, 80, 20, 65},   // 0.56249994
      {10485759, 80, 20, 70},  // 0.62499994
      {11534335, 80, 20, 75},  // 0.68749994
      {12582911, 80, 20, 80},  // 0.74999994
      // The item picked from a database of 19 and of 23 items, INT(RND*n+1).
      {14128181, 19, 1, 17},
      {5835553, 23, 1, 9},
  };
  for (const auto& c : cases) {
    QueueDraws({Draw(c.k)});
    EXPECT_EQ(DrawInt(c.scale, c.offset), c.value) << c.k << " * " << c.scale << " + " << c.offset;
  }
  ClearDraws();
}

TEST(DrawRoundingTest, AttackRollsAndTheDoctorsBillRoundTwice) {
  const struct {
    uint32_t k;
    int32_t stored;
    Single bonus;
    int roll;
  } rolls[] = {{8388607, 10, 4, 9}, {3532045, 19, 9, 13}, {6039797, 25, 10, 19}, {12582911, 20, 2, 17}};
  for (const auto& c : rolls) {
    EXPECT_EQ(AttackRoll(Draw(c.k), c.stored, c.bonus), c.roll) << c.k << " on " << c.stored;
  }
  // Half a percent of $983.04 is 4.9152; 4.9152 * (1 + 0.220703125) comes to 6 rounded twice.
  EXPECT_EQ(HospitalBill(Currency::FromRaw(9830400), Draw(3702784)), Currency::Whole(6));
}

}  // namespace

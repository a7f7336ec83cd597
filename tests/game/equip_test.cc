// EQUIP: the prices by kind and level, buying a level, the two refusals and the lost caller.
#include <gtest/gtest.h>

#include <string>

#include "data/player_file.h"
#include "data/values.h"
#include "game/equip.h"
#include "game/game_fixture.h"
#include "game/sent_at.h"

namespace {

// Checks equipment prices directly through EquipPrice, then plays the purchase screen in scripted
// sessions. The kinds 7 to 10 are also the Tally slots that hold the levels as text, and they
// appear on screen rows 3 to 6 in the same order. A price belongs to the level already held and
// buys the next one, up to level 10.
TEST(EquipPriceTest, TableByKindAndLevel) {
  const struct {
    int kind;
    double level;
    int64_t price;
  } cases[] = {
      {7, 0, 300},   {8, 0, 400},    {9, 0, 500},    {10, 0, 500},
      {7, 9, 25000}, {8, 9, 30000},  {9, 9, 30000},  {10, 9, 50000},
      {7, 4, 3200},  {8, 5, 6000},   {9, 6, 9000},   {10, 5, 10000},
      {10, 10, 0},   {7, 12, 0},     // nothing left to buy
      {8, -3, 400},  {9, 2.5, 1500}, // outside the table: the whole level below, at least 0
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EquipPrice(c.kind, c.level), Currency::Whole(c.price)) << c.kind << " " << c.level;
  }
}

TEST(EquipPriceTest, ZeroToTenCostsPerKind) {
  const struct {
    int kind;
    int64_t total;
  } cases[] = {{7, 69500}, {8, 84400}, {9, 93800}, {10, 160300}};
  for (const auto& c : cases) {
    Currency total;
    // Levels 0 to 9 are the ten purchases that lead to level 10. The sums cover the levels that
    // the table above does not check one by one.
    for (int level = 0; level < 10; ++level) total += EquipPrice(c.kind, level);
    EXPECT_EQ(total, Currency::Whole(c.total)) << c.kind;
  }
}

class EquipTest : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    WriteScreens({"vorn.015"});
  }
  PlayerRecord Bob() {
    PlayerRecord bob = Player("BOB SMITH", "BOBBY", kToday);
    // Starts all four kinds at level 0, written as text with a leading blank.
    for (int t = 7; t <= 10; ++t) bob.Tally[t] = " 0";
    return bob;
  }
  PlayerRecord Play(const PlayerRecord& bob, const std::string& keys) {
    return PlaySession(bob, "\r" + keys);
  }
};

TEST_F(EquipTest, NewPlayerSeesFirstPricesAndBuysGlovesWithExactCash) {
  PlayerRecord bob = Bob();
  bob.Cash = Currency::Whole(300);
  // The small h buys gloves; the $300 is spent to the last dollar, so a price equal to the cash is
  // accepted.
  PlayerRecord after = Play(bob, "Eh");
  for (const auto& [row, price] :
       {std::pair{3, "$300"}, {4, "$400"}, {5, "$500"}, {6, "$500"}}) {
    EXPECT_TRUE(At(row, 34, "LEVEL 0")) << row;
    EXPECT_TRUE(At(row, 50, price)) << row;
  }
  EXPECT_EQ(Trim(after.Tally[7]), "1");
  EXPECT_EQ(after.Cash, Currency());
  // The 33 blanks from column 31 wipe both the level at column 34 and the price at column 50
  // before the new ones are printed.
  EXPECT_TRUE(At(3, 31, std::string(33, ' ')));
  EXPECT_TRUE(At(3, 34, "LEVEL 1"));
  EXPECT_TRUE(At(3, 50, "$600"));
  EXPECT_TRUE(Saw("Cash Left"));
  EXPECT_EQ(Trim(after.Node), "999");  // the silent caller ends the screen offline
}

TEST_F(EquipTest, EachKeyBuysItsOwnKind) {
  PlayerRecord bob = Bob();
  bob.Cash = Currency::Whole(10000);
  // H, F, P and W raise slots 7, 8, 9 and 10. The second W pays the level 1 price of $1,000, so
  // $2,700 is spent in all.
  PlayerRecord after = Play(bob, "EHFPWWM");
  EXPECT_EQ(Trim(after.Tally[7]), "1");
  EXPECT_EQ(Trim(after.Tally[8]), "1");
  EXPECT_EQ(Trim(after.Tally[9]), "1");
  EXPECT_EQ(Trim(after.Tally[10]), "2");
  EXPECT_EQ(after.Cash, Currency::Whole(10000 - 300 - 400 - 500 - 500 - 1000));
}

TEST_F(EquipTest, WeaponAtNineBecomesMaxedThenRefused) {
  PlayerRecord bob = Bob();
  bob.Tally[10] = " 9";
  bob.Cash = Currency::Whole(50000);
  // The first W spends all the cash to reach level 10. Beyond that the price is 0, which a
  // comparison with the cash alone would let through, so the maximum needs its own refusal.
  PlayerRecord after = Play(bob, "EWW");
  EXPECT_TRUE(At(6, 50, "$50,000"));
  EXPECT_TRUE(At(6, 34, "LEVEL 10"));
  EXPECT_TRUE(At(6, 50, "MAXED!"));
  EXPECT_TRUE(Saw("You're MAXED OUT in that value!!"));
  EXPECT_EQ(Trim(after.Tally[10]), "10");
  EXPECT_EQ(after.Cash, Currency());
}

TEST_F(EquipTest, OneDollarShortIsRefused) {
  PlayerRecord bob = Bob();
  bob.Tally[9] = " 3";
  // The step from level 3 costs $2,300 for this kind, one dollar more than the cash here.
  bob.Cash = Currency::Whole(2299);
  PlayerRecord after = Play(bob, "EP");
  EXPECT_TRUE(Saw("You don't have enough cash!!"));
  EXPECT_EQ(Trim(after.Tally[9]), "3");
  EXPECT_EQ(after.Cash, Currency::Whole(2299));
}

}  // namespace

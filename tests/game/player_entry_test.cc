// The player entry: a new caller's creation, the first entry of a day with the helpers' pay and
// the kismet gamble, the restart rules.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "data/player_file.h"
#include "data/values.h"
#include "game/game_fixture.h"
#include "game/main_module.h"
#include "game/session_state.h"
#include "platform/files.h"
#include "platform/rnd.h"

namespace {

class PlayerEntryTest : public GameFixture {};

TEST(RollStatTest, EveryDrawGivesTenToTwentyFive) {
  const struct {
    float rnd;
    int32_t stat;
  } cases[] = {
      {0.0f, 10},
      {0.5f, 18},
      {15.0f / 16.0f, 25},
      {15.0f / 16.0f - 1.0f / 16777216.0f, 24},
      {16777215.0f / 16777216.0f, 25},  // the largest draw: 25.99999..., never 26
  };
  for (const auto& c : cases) EXPECT_EQ(RollStat(c.rnd), c.stat) << c.rnd;
}

TEST_F(PlayerEntryTest, NewCallerCreatesAPlayerAndQuits) {
  PutPlayer(1, Player("ANN", "ANNIE", kToday));
  // Title; alias refused as in use, as bad, silently as "L"; accepted; three rolls; menu; quit;
  // no to the top ten.
  Caller("\rannie\r\rBOB1\r\rL\r\r  Bob the Great \r\rNNYQN");
  RunSession();
  EXPECT_TRUE(Saw("Name Already In Use!"));
  EXPECT_TRUE(Saw("Bad Name!"));
  EXPECT_EQ(Game().Tries, 3);

  std::string file = PlayerBytes();
  ASSERT_EQ(file.size(), 2u * 1711);
  std::string r = file.substr(1711);
  EXPECT_EQ(r.substr(0, 50), Pad("BOB SMITH", 50));
  EXPECT_EQ(r.substr(50, 20), Pad("BOB THE GREAT", 20));
  EXPECT_EQ(Le(r, 70, 8), 2000 * 10000);
  EXPECT_EQ(r.substr(78, 10), kToday);
  EXPECT_EQ(Le(r, 88, 8), 10 * 10000);
  for (size_t at = 96; at < 116; at += 4) {
    EXPECT_GE(Le(r, at, 4), 10);
    EXPECT_LE(Le(r, at, 4), 25);
  }
  EXPECT_EQ(Le(r, 116, 4), 0);  // helpers
  for (int i = 1; i <= 10; ++i) {
    EXPECT_EQ(r.substr(120 + 10 * i, 10), Pad("0", 10)) << "Tally " << i;
  }
  for (int i = 1; i <= 30; ++i) {
    EXPECT_EQ(r.substr(230 + 30 * i, 30), Pad("EMPTY", 30)) << "slot " << i;
    EXPECT_EQ(Le(r, 1160 + 4 * i, 4), 0);
    EXPECT_EQ(Le(r, 1284 + 8 * i, 8), 0);
  }
  EXPECT_EQ(Le(r, 1532, 4), 0);
  EXPECT_EQ(r.substr(1536, 3), "999");  // offline again after the quit
  for (int s = 1; s <= 20; ++s) {
    EXPECT_EQ(Le(r, 1539 + 4 * s, 4), 0);
    EXPECT_EQ(Le(r, 1623 + 4 * s, 4), 0);
  }
  EXPECT_EQ(Le(r, 1707, 4), 5);  // AttacksPerDay
  EXPECT_EQ(ReadWholeFile("2.MSG").value(), std::string("Message file killed on ") + kToday + "\r\n");
  // The statistics shown on the screen are the ones stored: scrounge at row 4, column 56.
  EXPECT_TRUE(Saw("\x1b[4;56f"));
  // The end of the session wrote the bulletins with the new player ranked in them.
  std::string entry = "BOB THE GREAT         $2,000";  // 20-character name, two blanks, worth
  for (const char* bulletin : {"color.bul", "local.bul", "mono.bul"}) {
    EXPECT_NE(ReadWholeFile(bulletin).value_or("").find(entry), std::string::npos) << bulletin;
  }
}

TEST_F(PlayerEntryTest, CreationLeavesNoRecordWhenTheCallerGoesSilent) {
  Caller("\rBOB\r\r");  // the stats question then times out
  RunSession();
  EXPECT_EQ(FileLength("brindlox.ply"), 0);
  EXPECT_EQ(Game().RecordNumber, 0);
}

TEST_F(PlayerEntryTest, TypingMinusOneAtTheAliasPromptIsTheLostCaller) {
  Caller("\r-1\r");
  RunSession();
  EXPECT_EQ(FileLength("brindlox.ply"), 0);
  EXPECT_FALSE(Saw("Bad Name!"));
}

TEST_F(PlayerEntryTest, FirstEntryOfADayPaysTheHelpers) {
  PlayerRecord bob = Player("BOB SMITH", "BOBBY", kYesterday);
  bob.Helpers = 5;
  bob.Tally[5] = "EMPTY";
  bob.Tally[2] = "CONCEAL";
  PutPlayer(1, bob);
  setenv("BRINDLOX_SEED", "1234", 1);
  RandomizeWith(1234);
  double draw = Int(RND() * 100.0f);  // the first draw after the last seeding
  int64_t pay = 5 * static_cast<int64_t>(draw) + 19;  // INT(2000 * 0.01 as a float) is 19
  Caller("\rp");
  RunSession();  // the menu key read then times out: the lost caller
  EXPECT_TRUE(Saw("Your workers demand "));
  EXPECT_TRUE(Saw("$" + std::to_string(pay) + "\x1b[0m"));
  PlayerRecord after = ReadBack(1);
  EXPECT_EQ(after.Cash, Currency::Whole(2000 - pay));
  EXPECT_EQ(after.Helpers, 5);
  EXPECT_EQ(after.ScroungesToday, Currency::Whole(25));
  EXPECT_EQ(after.LastPlayed, kToday);
  EXPECT_EQ(after.AttacksLeft, 5);
  EXPECT_EQ(Trim(after.Tally[2]), "0");
  EXPECT_EQ(Trim(after.Tally[5]), "0");
  EXPECT_EQ(Trim(after.Node), "999");
}

TEST_F(PlayerEntryTest, SameDayEntryGoesStraightToTheMenu) {
  PlayerRecord bob = Player("BOB SMITH", "BOBBY", kToday);
  bob.Helpers = 5;
  bob.ScroungesToday = Currency::Whole(3);
  PutPlayer(1, bob);
  Caller("\r");
  RunSession();
  EXPECT_FALSE(Saw("Your workers demand"));
  PlayerRecord after = ReadBack(1);
  EXPECT_EQ(after.Cash, Currency::Whole(2000));
  EXPECT_EQ(after.ScroungesToday, Currency::Whole(3));
}

// A caller's channel that notes the Node field of record 1 in the player file at every send, so
// a test sees what other nodes see while the session runs.
class NodeWatchingPort : public MemoryPort {
 public:
  void Send(std::string_view text) override {
    MemoryPort::Send(text);
    std::optional<std::string> bytes = ReadWholeFile("brindlox.ply");
    if (bytes && bytes->size() >= 1711) nodes.push_back(bytes->substr(1536, 3));
  }
  std::vector<std::string> nodes;
};

TEST_F(PlayerEntryTest, SameDayEntryPlaysMarkedOffline) {
  PutPlayer(1, Player("BOB SMITH", "BOBBY", kToday));
  NodeWatchingPort watch;
  watch.Open();
  Door().port = &watch;
  watch.Type("\r", clock.MonotonicMs() + 20000);  // past the title; then silence at the menu
  RunSession();
  // A later entry the same day leaves the marker alone: other nodes see the player as offline.
  ASSERT_FALSE(watch.nodes.empty());
  for (const std::string& node : watch.nodes) EXPECT_EQ(node, "999");
  EXPECT_EQ(Trim(ReadBack(1).Node), "999");
}

// The kismet gamble on a bill of 600: a kismet of 0 always fails and doubles the bill to 1200.
class KismetTest : public GameFixture {
 protected:
  void Gamble(int64_t cash) {
    PlayerRecord bob = Player("BOB SMITH", "BOBBY", kToday);
    bob.Helpers = 5;
    bob.Kismet = 0;
    bob.Cash = Currency::Whole(cash);
    PutPlayer(1, bob);
    GameSession& g = Game();
    g.Players.Open();
    g.RecordNumber = 1;
    g.Player = bob;
    g.HookSaves = SaveFrom::kBuffer;
    InstallSessionEndHook();
    Caller("k\r");
    try {
      HelpersPay(Currency::Whole(600));
    } catch (const SessionEnd&) {
    }
  }
};

TEST_F(KismetTest, FailedGambleThatCannotBePaidLosesAllHelpers) {
  Gamble(1000);
  PlayerRecord after = ReadBack(1);
  EXPECT_EQ(after.Cash, Currency::Whole(1000));
  EXPECT_EQ(after.Helpers, 0);
  EXPECT_EQ(after.ScroungesToday, Currency::Whole(10));
  EXPECT_TRUE(Saw("Attempt ^FAILED^") || Saw("FAILED"));
  EXPECT_TRUE(Saw("$1,200"));
  EXPECT_TRUE(Saw("You don't have enough money to pay your helpers!"));
}

TEST_F(KismetTest, FailedGambleThatCanBePaidCostsDouble) {
  Gamble(1200);
  PlayerRecord after = ReadBack(1);
  EXPECT_EQ(after.Cash, Currency::Whole(0));
  EXPECT_EQ(after.Helpers, 5);
  EXPECT_FALSE(Saw("You don't have enough money to pay your helpers!"));
}

class RestartTest : public GameFixture {};

TEST_F(RestartTest, RestartFromTheMenuIsRefusedTheSameDay) {
  PutPlayer(1, Player("ANN", "ANNIE", kToday));
  PutPlayer(2, Player("BOB SMITH", "BOBBY", kToday));
  Caller("\rRy\rNN");  // restart, yes, the pause, no top ten
  RunSession();
  EXPECT_TRUE(Saw("You may play again tomorrow!"));
  EXPECT_EQ(TrimRight(ReadBack(2).Tally[1]), "STARTOVER");

  std::string before = PlayerBytes();
  NewCall();
  Caller("\r");
  RunSession();
  EXPECT_TRUE(Saw("You can't play again until tomorrow!"));
  EXPECT_EQ(PlayerBytes(), before);
}

TEST_F(RestartTest, NextDayRecreatesThePlayerIntoTheSameRecord) {
  PutPlayer(1, Player("ANN", "ANNIE", kToday));
  PlayerRecord bob = Player("BOB SMITH", "BOBBY", kYesterday);
  bob.Tally[1] = "STARTOVER";
  bob.Cash = Currency::Whole(99999);
  bob.Helpers = 7;
  PutPlayer(2, bob);
  WriteFile("2.MSG", "old messages\r\n");
  Caller("\rBOBBY\r\rYQN");  // the old alias may be taken again
  RunSession();
  EXPECT_EQ(FileLength("brindlox.ply"), 2 * 1711);
  PlayerRecord after = ReadBack(2);
  EXPECT_EQ(TrimRight(after.Alias), "BOBBY");
  EXPECT_EQ(after.Cash, Currency::Whole(2000));
  EXPECT_EQ(after.Helpers, 0);
  EXPECT_EQ(Trim(after.Tally[1]), "0");
  EXPECT_EQ(ReadWholeFile("2.MSG").value(), std::string("Message file killed on ") + kToday + "\r\n");
}

TEST_F(RestartTest, InterruptedRecreationKeepsTheStartoverAlias) {
  PlayerRecord bob = Player("BOB SMITH", "BOBBY", kYesterday);
  bob.Tally[1] = "STARTOVER";
  bob.Node = "5";
  PutPlayer(1, bob);
  Caller("\r");  // silent at the alias prompt
  RunSession();
  PlayerRecord after = ReadBack(1);
  EXPECT_EQ(TrimRight(after.Alias), "STARTOVER");
  EXPECT_EQ(Trim(after.Tally[1]), "0");
  EXPECT_EQ(Trim(after.Node), "999");
}

}  // namespace

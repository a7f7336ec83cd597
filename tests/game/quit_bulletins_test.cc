// A whole session ending through the quit: the net worth of the menu reaches the high score, the
// three bulletin files and the ranking are written, and the exit line is logged.
#include <gtest/gtest.h>

#include <string>

#include "data/player_file.h"
#include "data/settings.h"
#include "data/values.h"
#include "game/game_fixture.h"
#include "platform/files.h"

namespace {

class QuitBulletinsTest : public GameFixture {};

TEST_F(QuitBulletinsTest, QuitWritesScoresBulletinsAndTheExitLine) {
  PlayerRecord ann = Player("ANN", "ANNIE", kToday);
  ann.Cash = Currency::Whole(300);
  PutPlayer(1, ann);
  PlayerRecord bob = Player("BOB SMITH", "BOBBY", kToday);  // a second entry today
  bob.Cash = Currency::Whole(6000);
  bob.Tally[3] = " 10";  // 10 shares at 21
  PutPlayer(2, bob);
  Caller("\rQN");
  EXPECT_EQ(RunSession(), 0);

  ScoreFile s = ReadScoreFile();
  EXPECT_EQ(s.HighName, "BOBBY");
  EXPECT_EQ(s.HighScore, Currency::Whole(6210));
  EXPECT_EQ(s.HighDate, kToday);
  EXPECT_TRUE(Saw("ALLTIME"));

  const std::string bobLine = "BOBBY" + std::string(15, ' ') + "  $6,210";
  const std::string annLine = "ANNIE" + std::string(15, ' ') + "  $300";
  std::string mono = ReadWholeFile("mono.bul").value_or("");
  EXPECT_NE(mono.find("          1.] " + bobLine + "\r\n          2.] " + annLine + "\r\n"),
            std::string::npos) << mono;
  EXPECT_NE(mono.find("           High Score: $6,210 by BOBBY on 03-05-2024\r\n"),
            std::string::npos);
  std::string colour = ReadWholeFile("color.bul").value_or("");
  EXPECT_NE(colour.find("\x1b[6H\x1b[10C\x1b[36m1.] \x1b[37m" + bobLine + "\r\n"),
            std::string::npos);
  EXPECT_EQ(ReadWholeFile("LOCAL.BUL"), colour);
  EXPECT_EQ(ReadWholeFile("brindlox.bul").value_or("").substr(0, 28),
            "\"BOBBY               \",6210\r");

  std::string log = ReadWholeFile("brindlox.log").value_or("");
  EXPECT_NE(log.find(" BOB SMITH EXITS the game.\r\n"), std::string::npos) << log;
  PlayerRecord after = ReadBack(2);
  EXPECT_EQ(after.Node, "999");
  EXPECT_EQ(after.LastPlayed, kToday);
  EXPECT_TRUE(Saw("Thank you for using"));
}

}  // namespace

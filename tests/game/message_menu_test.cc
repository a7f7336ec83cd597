// The main menu's M: the message menu runs on the player's own record and message file, the
// menu comes back without the message mark once the file is killed, and a caller lost inside
// the message menu is saved offline.
#include <gtest/gtest.h>

#include <string>

#include "data/player_file.h"
#include "data/values.h"
#include "game/game_fixture.h"

namespace {

class MessageMenuTest : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    WriteFile("vorn.004", "SCREEN vorn.004\r\n");
    PutPlayer(1, Player("BOB SMITH", "BOBBY", kToday));
    WriteFile("1.MSG", std::string("Message file killed on ") + kYesterday +
                           "\r\n==========\r\nMessage from ANONYMOUS on " + kYesterday +
                           "\r\nwatch your back\r\n");
  }
};

TEST_F(MessageMenuTest, KillFromTheMessageMenuClearsTheMark) {
  Caller("\rMKMQ");
  RunSession();
  EXPECT_EQ(ReadWholeFile("1.MSG").value_or(""),
            std::string("Message file killed on ") + kToday + "\r\n");
  const std::string& s = port.sent;
  const size_t screen = s.find("SCREEN vorn.004");
  ASSERT_NE(screen, std::string::npos);
  EXPECT_NE(s.rfind("essage Menu", screen), std::string::npos);   // marked before
  EXPECT_EQ(s.find("essage Menu", screen), std::string::npos);    // not after
}

TEST_F(MessageMenuTest, CallerLostInTheMessageMenuIsSavedOffline) {
  Caller("\rM");
  RunSession();
  EXPECT_TRUE(Saw("SCREEN vorn.004"));
  EXPECT_EQ(Trim(ReadBack(1).Node), "999");
}

}  // namespace

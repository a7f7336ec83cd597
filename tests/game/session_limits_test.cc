// Whole sessions on the fake clock that end by the door's own limits: a silent caller at a menu
// read, the caller's time running out (by the clock and by the sysop's key), a hang-up during a
// wait, keys that are no activity, and a sysop's chat longer than a menu read's time-out.
#include <gtest/gtest.h>

#include <string>

#include "data/player_file.h"
#include "game/game_fixture.h"
#include "platform/console.h"

namespace {

class SessionLimitsTest : public GameFixture {
 protected:
  void SetUp() override {
    GameFixture::SetUp();
    WriteScreens({"vorn.009", "vorna.009"});
  }
  // Bob on his second entry of the day: an Enter at the title reaches the menu.
  PlayerRecord Bob() {
    PlayerRecord bob = Player("BOB SMITH", "BOBBY", kToday);
    bob.ScroungesToday = Currency::Whole(10);
    return bob;
  }
  // A fresh session for Bob with `minutesAllowed`; the test types and hangs up on the fixture's
  // port and console afterwards, then calls End.
  void Begin(int minutesAllowed = 999) {
    NewCall();
    Door().TimeAllowed = Door().TimeLeft = minutesAllowed;
    Door().DropKind = 5;  // DOOR32.SYS, never written back: the exit itself takes no time
    PutPlayer(1, Bob());
  }
  // Runs the session to its end; returns the second of the fake clock at which it ended.
  double End() {
    EXPECT_EQ(RunSession(), 0);
    return static_cast<double>(Elapsed()) / 1000;
  }
  std::string Shown() const { return Plain(port.sent); }
};

// A menu read times out together with the inactivity limit: the caller is told, hears the bell,
// gets the farewell, and is saved offline.
TEST_F(SessionLimitsTest, ASilentCallerAtTheMenuGetsTheKeyboardTimeout) {
  Begin();
  port.Type("\r", At(20000));
  const double end = End();
  const std::string shown = Shown();
  const size_t message = shown.find("Keyboard timeout after 4.0 minutes . . .");
  ASSERT_NE(message, std::string::npos) << shown;
  EXPECT_NE(shown.find('\a', message), std::string::npos);
  EXPECT_NE(shown.find("Thank you for using", message), std::string::npos);
  EXPECT_EQ(Trim(ReadBack(1).Node), "999");
  // 241 idle seconds after the menu's read began, then the message's three seconds.
  EXPECT_GT(end, 20 + 241);
  EXPECT_LT(end, 20 + 241 + 3 + 2);
}

// Once the time left is below 2 the session ends at that very poll: at the minute that takes the
// caller there, or at the sysop's key that takes the time away. Minutes are the clock's: a call
// that starts at 10:00:50 has used one at 10:01:00.
TEST_F(SessionLimitsTest, TimeRunningOutEndsTheSessionAtOnce) {
  const struct {
    const char* what;
    int allowed;
    int startSecond;   // the second of the minute the call starts at
    int downAtSecond;  // the sysop's Down arrow (five minutes less); 0 for none
    double endsAt;
  } cases[] = {
      {"two minutes allowed, the first minute passes", 2, 0, 0, 60},
      {"six minutes allowed, the sysop takes five", 6, 0, 25, 25},
      {"one minute allowed: ended at the first poll, after the terminal detection", 1, 0, 0, 4},
      {"three minutes allowed from 10:00:50: ended at 10:02:00", 3, 50, 0, 70},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    clock.SetWall(WallTime{2024, 3, 5, 10, 0, c.startSecond});
    DeleteFile("today.dat");  // the earlier cases' entries do not count against this one
    Begin(c.allowed);
    const int64_t start = clock.MonotonicMs();
    port.Type("\r", start + 20000);
    if (c.downAtSecond) console.PressKey(pckey::kDown, start + c.downAtSecond * 1000LL);
    EXPECT_TRUE(RunSession() == 0);
    EXPECT_EQ(static_cast<double>(clock.MonotonicMs() - start) / 1000, c.endsAt);
    EXPECT_NE(Shown().find("Sorry, but your time has expired!"), std::string::npos);
    EXPECT_NE(Shown().find("Thank you for using"), std::string::npos);
    EXPECT_EQ(Trim(ReadBack(1).Node), "999");
  }
}

// The scrounging screen's refusal waits two seconds; a hang-up in that wait ends the session at
// the moment it comes, without the farewell.
TEST_F(SessionLimitsTest, AHangUpDuringAWaitEndsTheSessionAtOnce) {
  Begin();
  PlayerRecord bob = Bob();
  bob.ScroungesToday = Currency();
  PutPlayer(1, bob);
  port.Type("\rG", At(20000));
  port.Type("L", At(30000));  // "You have no scrounges left today!", then the wait
  port.HangUp(At(30500));
  EXPECT_EQ(End(), 30.5);
  EXPECT_NE(Shown().find("You have no scrounges left today!"), std::string::npos);
  EXPECT_EQ(Shown().find("Thank you for using"), std::string::npos);
  EXPECT_EQ(Trim(ReadBack(1).Node), "999");
}

// Only printable keys keep a caller from the inactivity limit: Backspace and DEL rub out, they
// are no activity. At the title's pause (no time-out of its own) a caller pressing one every 50
// seconds is timed out 241 seconds after the pause began; printable keys keep the caller on.
TEST_F(SessionLimitsTest, RubbingOutIsNoActivity) {
  const struct {
    const char* what;
    const char* key;
    double endsAfter, endsBefore;
  } cases[] = {
      {"Backspace", "\b", 241, 250},
      {"DEL", "\x7f", 241, 250},
      {"a printable key", "x", 500 + 241, 500 + 250},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Begin();
    const int64_t start = clock.MonotonicMs();
    for (int second = 50; second <= 500; second += 50) port.Type(c.key, start + second * 1000LL);
    EXPECT_EQ(RunSession(), 0);
    const double end = static_cast<double>(clock.MonotonicMs() - start) / 1000;
    EXPECT_GT(end, c.endsAfter);
    EXPECT_LT(end, c.endsBefore);
    EXPECT_NE(Shown().find("Keyboard timeout after 4.0 minutes . . ."), std::string::npos);
  }
}

// The sysop opens a chat during a menu read and keeps it open for five minutes. The time in the
// chat does not count against the read: afterwards the menu still takes the caller's key.
TEST_F(SessionLimitsTest, AChatLongerThanTheMenusTimeOutLeavesTheMenuReading) {
  Begin();
  port.Type("\r", At(20000));
  console.PressKey(pckey::kF10, At(30000));
  console.TypeText("hello", At(150000));  // the sysop's words keep the chat from the limit
  console.TypeText("again", At(280000));
  console.PressKey(27, At(330000));        // Esc ends the chat
  console.TypeText("\r", At(331000));      // the pause after it
  port.Type("G", At(340000));
  port.Type("M", At(345000));
  End();
  const std::string shown = Shown();
  const size_t chatEnd = shown.find("Sysop CHAT ended at");
  ASSERT_NE(chatEnd, std::string::npos) << shown;
  EXPECT_NE(shown.find("SCREEN vorn.009", chatEnd), std::string::npos);
  // The session then ends by the inactivity limit, with its message, not as a lost caller.
  EXPECT_NE(shown.find("Keyboard timeout after 4.0 minutes . . .", chatEnd), std::string::npos);
}

}  // namespace

// The session-end hook: at most once per session, errors inside it logged and swallowed.
#include <stdexcept>

#include "door_fixture.h"

namespace {

class SessionEndHookTest : public DoorFixture {};

TEST_F(SessionEndHookTest, RunsOnceAndSwallowsItsErrors) {
  int runs = 0;
  DoorSetSessionEndHook([&] {
    ++runs;
    DoorRunSessionEndHook();  // an end raised inside the hook does not recurse
    throw RuntimeError(75, 3);
  });
  EXPECT_FALSE(DoorSessionEndHookRan());
  testing::internal::CaptureStderr();
  EXPECT_NO_THROW(DoorRunSessionEndHook());
  EXPECT_NE(testing::internal::GetCapturedStderr().find("75"), std::string::npos);
  EXPECT_NO_THROW(DoorRunSessionEndHook());
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(DoorSessionEndHookRan());

  DoorRearmSessionEndHook();
  testing::internal::CaptureStderr();
  DoorRunSessionEndHook();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(runs, 2);

  // A fresh state forgets the hook.
  DoorResetState();
  DoorRunSessionEndHook();
  EXPECT_EQ(runs, 2);
}

TEST_F(SessionEndHookTest, ASessionEndInsideTheHookIsSwallowed) {
  DoorSetSessionEndHook([] { throw SessionEnd{3}; });
  testing::internal::CaptureStderr();
  EXPECT_NO_THROW(DoorRunSessionEndHook());
  testing::internal::GetCapturedStderr();
}

}  // namespace

// The day's first caller reads nothing: the maintenance, which holds the maintenance lock, never
// waits to write to them, so the other nodes never wait for that caller.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "game/extra.h"
#include "game/game_fixture.h"
#include "platform/lock.h"
#include "platform/port.h"
#include "platform/silent_caller.h"

namespace {

class MaintOutputTest : public GameFixture {
 protected:
  void TearDown() override {
    SetSendWaitCheck(nullptr);
    if (line_) line_->DropOutput();
    line_.reset();
    for (int fd : fds_)
      if (fd >= 0) close(fd);
    GameFixture::TearDown();
  }
  int fds_[2] = {-1, -1};
  std::unique_ptr<Port> line_;
};

TEST_F(MaintOutputTest, ACallerWhoReadsNothingNeverHoldsTheMaintenanceLock) {
  WriteFile("brindlox.dat", std::string("\"ACE\"\r\n5000\r\n\"01-02-2024\"\r\n\"NOBODY\"\r\n0\r\n\"") +
                                kYesterday + "\"\r\n3\r\n");
  PutPlayer(1, Player("ANN", "ANN", kYesterday));
  // A socket whose far end takes nothing, already full (a telnet caller who sends option
  // requests and reads none of the answers).
  line_ = SilentCallerPort(fds_);
  ASSERT_TRUE(line_);
  const std::string fill(4096, 'f');
  while (write(fds_[0], fill.data(), fill.size()) > 0) {
  }
  Door().port = line_.get();
  // Every wait of a write for room: whether a lock was held. At each the caller takes what is
  // waiting, so the write goes on.
  int waits = 0, waitsUnderLock = 0;
  SetSendWaitCheck([&](int64_t) {
    ++waits;
    if (AnyLockHeld()) ++waitsUnderLock;
    char buf[65536];
    while (recv(fds_[1], buf, sizeof buf, MSG_DONTWAIT) > 0) {
    }
  });
  EXPECT_TRUE(MaintenanceIfDue("N"));
  EXPECT_NE(ReadWholeFile("brindlox.dat").value_or("").find(kToday), std::string::npos);
  DoorFlushOutput();
  // The banner waited for the caller before the maintenance took its lock; nothing after it.
  EXPECT_GE(waits, 1);
  EXPECT_EQ(waitsUnderLock, 0);
  SetSendWaitCheck(nullptr);
}

}  // namespace

// Tests of the fake clock's calendar and time keeping, the real clock's dates and its waits.
#include "platform/clock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// Checks calendar arithmetic and waiting, first on FakeClock, where time moves only when told to,
// then on the real clock. The fake clock's monotonic and wall times are followed side by side, and
// SetClock is shown to redirect the time-of-day helpers. WallTimeAt is tested in a fixed time
// zone, which is put back afterwards. The real waits use a pipe and are held to loose bounds,
// since actual time passes. Same compares dates down to the second for the table tests.
bool Same(const WallTime& a, const WallTime& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
         a.minute == b.minute && a.second == b.second;
}

TEST(FakeClock, AdvanceCrossesDaysMonthsAndLeapYears) {
  struct Case {
    WallTime start;
    int64_t ms;
    WallTime want;
  } cases[] = {
      {{1999, 12, 31, 23, 59, 59}, 1000, {2000, 1, 1, 0, 0, 0}},
      {{2000, 2, 28, 12, 0, 0}, 86400000, {2000, 2, 29, 12, 0, 0}},     // 2000 is a leap year
      {{1900, 2, 28, 0, 0, 0}, 86400000, {1900, 3, 1, 0, 0, 0}},        // 1900 is not
      {{2024, 2, 29, 23, 0, 0}, 3600000, {2024, 3, 1, 0, 0, 0}},
      {{2023, 6, 15, 10, 20, 30}, 999, {2023, 6, 15, 10, 20, 30}},      // under a second
      {{2023, 6, 15, 10, 20, 30}, 366LL * 86400000, {2024, 6, 15, 10, 20, 30}},
  };
  // In the last case 366 days make exactly one year, because the span from June 2023 to June 2024
  // contains 29 February.
  for (const Case& c : cases) {
    FakeClock clock(c.start);
    clock.Advance(c.ms);
    WallTime got = clock.Now();
    EXPECT_TRUE(Same(got, c.want)) << got.year << "-" << got.month << "-" << got.day << " "
                                   << got.hour << ":" << got.minute << ":" << got.second;
  }
}

TEST(FakeClock, SleepAndWaitMoveBothClocksSetWallMovesOnlyTheWall) {
  FakeClock clock({2020, 5, 1, 8, 0, 0});
  // The starting value is not assumed; later checks are relative to it.
  int64_t mono = clock.MonotonicMs();
  clock.SleepMs(2500);
  EXPECT_EQ(clock.MonotonicMs(), mono + 2500);
  // 2500 ms after 8:00:00 the wall clock shows second 2, and the half second is kept.
  EXPECT_EQ(clock.Now().second, 2);
  // The deadline is an absolute monotonic time, so this adds 7500 ms, not 10000. With the kept
  // half second the wall reaches second 10; losing it would give 9.
  clock.WaitFds({}, mono + 10000);
  EXPECT_EQ(clock.MonotonicMs(), mono + 10000);
  EXPECT_EQ(clock.Now().second, 10);
  clock.WaitFds({}, mono);  // a deadline already passed leaves time alone
  EXPECT_EQ(clock.MonotonicMs(), mono + 10000);
  clock.SetWall({2020, 5, 1, 23, 59, 0});
  EXPECT_EQ(clock.MonotonicMs(), mono + 10000);
  EXPECT_EQ(clock.Now().hour, 23);
}

TEST(FakeClock, WaitReturnsAtOnceWhenInputIsWaiting) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // One unread byte makes the read end ready, so time must not move at all.
  ASSERT_EQ(write(fds[1], "k", 1), 1);
  FakeClock clock;
  int64_t mono = clock.MonotonicMs();
  clock.WaitFds({fds[0]}, mono + 60000);
  EXPECT_EQ(clock.MonotonicMs(), mono);
  close(fds[0]);
  close(fds[1]);
}

TEST(Clock, TimeOfDayHelpersReadTheInstalledClock) {
  FakeClock clock({2021, 3, 4, 13, 45, 7});
  SetClock(&clock);
  // 46800 + 2700 + 7 gives 49507 seconds.
  EXPECT_EQ(SecondsSinceMidnight(), 13 * 3600 + 45 * 60 + 7);
  EXPECT_EQ(MinuteOfDay(), 13 * 60 + 45);
  SetClock(nullptr);
  // Null removes the fake, which must happen before it goes out of scope.
  EXPECT_NE(&GetClock(), &clock);
}

TEST(RealClock, DatesPast2038AreLocalAndTheUnconvertibleOnesStayInRange) {
  // A zone two hours east of UTC without summer time, so the local time is known.
  const char* old = std::getenv("TZ");
  const std::string saved = old ? old : "";
  // POSIX zone strings count hours west of UTC, so -2 means two hours east: second 0 reads as
  // 2:00.
  setenv("TZ", "BRX-2", 1);
  // Makes the C library read the changed TZ; the same call is needed after restoring it.
  tzset();
  const struct {
    int64_t seconds;
    WallTime want;
  } cases[] = {
      {0, {1970, 1, 1, 2, 0, 0}},
      {2147483647, {2038, 1, 19, 5, 14, 7}},   // the last second a 32-bit time holds
      {2147483648, {2038, 1, 19, 5, 14, 8}},
      {2208988800, {2040, 1, 1, 2, 0, 0}},
      {4294967296, {2106, 2, 7, 8, 28, 16}},   // past an unsigned 32-bit time too
      {INT64_MAX, {9999, 12, 31, 23, 59, 59}},  // no C library converts these
      {INT64_MIN, {1, 1, 1, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    // The two extreme inputs must give the ends of the range, year 9999 and year 1, instead of
    // failing.
    WallTime got = WallTimeAt(c.seconds);
    EXPECT_TRUE(Same(got, c.want)) << c.seconds << ": " << got.year << "-" << got.month << "-"
                                   << got.day << " " << got.hour << ":" << got.minute << ":"
                                   << got.second;
  }
  if (old) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

TEST(RealClock, WaitEndsOnInputOrDeadline) {
  Clock& real = GetClock();
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  int64_t t0 = real.MonotonicMs();
  // The pipe is still empty, so only the deadline can end this wait.
  real.WaitFds({fds[0]}, t0 + 50);
  int64_t waited = real.MonotonicMs() - t0;
  EXPECT_GE(waited, 50);
  ASSERT_EQ(write(fds[1], "k", 1), 1);
  t0 = real.MonotonicMs();
  real.WaitFds({fds[0]}, t0 + 60000);  // must not sit out the minute
  // Half the deadline leaves room for a slow machine yet still proves that the input ended the
  // wait.
  EXPECT_LT(real.MonotonicMs() - t0, 30000);
  close(fds[0]);
  close(fds[1]);
  t0 = real.MonotonicMs();
  real.SleepMs(20);
  EXPECT_GE(real.MonotonicMs() - t0, 20);
}

}  // namespace

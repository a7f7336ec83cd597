// Wall clock for dates and times of day, monotonic clock for durations, sleeping and waiting.
#pragma once
#include <cstdint>
#include <vector>

struct WallTime {
  int year = 2000, month = 1, day = 1;  // month 1-12, day 1-31
  int hour = 0, minute = 0, second = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual WallTime Now() = 0;              // local date and time of day
  virtual int64_t MonotonicMs() = 0;       // milliseconds, never goes back
  virtual void SleepMs(int64_t ms) = 0;
  // Blocks until one of `fds` is readable (or has hung up) or the monotonic clock reaches
  // `deadline_ms`. Never spins. A fake clock jumps to the deadline.
  virtual void WaitFds(const std::vector<int>& fds, int64_t deadline_ms) = 0;
  // Blocks until `fd` has room to write (or has hung up), one of `fds` is readable, or the
  // monotonic clock reaches `deadline_ms`. Never spins. A fake clock jumps to the deadline.
  virtual void WaitWritable(int fd, const std::vector<int>& fds, int64_t deadline_ms);
};

// The clock everything uses; the real one unless a test installs a fake.
Clock& GetClock();
void SetClock(Clock* clock);  // nullptr puts the real clock back

// A clock that only moves when told: tests set the wall time and advance it by hand.
class FakeClock : public Clock {
 public:
  explicit FakeClock(WallTime start = {});
  WallTime Now() override;
  int64_t MonotonicMs() override;
  void SleepMs(int64_t ms) override;       // advances both clocks
  void WaitFds(const std::vector<int>& fds, int64_t deadline_ms) override;  // jumps to deadline
  void WaitWritable(int fd, const std::vector<int>& fds, int64_t deadline_ms) override;
  void Advance(int64_t ms);                // moves wall and monotonic time together
  void SetWall(WallTime t);                // sets the wall time only
 private:
  int64_t wall_ms_;   // milliseconds since 1970-01-01 00:00, local
  int64_t mono_ms_ = 1000000;
};

// The local date and time `unix_seconds` after 1970-01-01 00:00 UTC (64-bit, past 2038 on 32-bit
// systems too). Where the C library cannot convert it, the same in UTC, years 1 to 9999.
WallTime WallTimeAt(int64_t unix_seconds);

// Helpers on the current clock.
int32_t SecondsSinceMidnight();   // hours*3600 + minutes*60 + seconds
int MinuteOfDay();                // hours*60 + minutes

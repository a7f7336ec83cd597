// The real clock (local time, monotonic time, sleeping, waiting on descriptors) and the fake one.
#include "platform/clock.h"

#include <poll.h>
#include <time.h>

#include <cerrno>
#include <climits>

namespace {

// The clock in use unless SetClock puts another in its place. Both time readings are remembered,
// so a failed call can fall back on the previous one.
class RealClock : public Clock {
 public:
  // A clock that cannot be read gives its last reading again (the time stands still, never
  // garbage); one never read gives the default date.
  WallTime Now() override {
    timespec ts;
    if (clock_gettime(CLOCK_REALTIME, &ts) != 0) return last_wall_;
    last_wall_ = WallTimeAt(ts.tv_sec);
    return last_wall_;
  }
  int64_t MonotonicMs() override {
    timespec ts;
    if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) return last_mono_;
    last_mono_ = static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
    return last_mono_;
  }
  void SleepMs(int64_t ms) override {
    if (ms <= 0) return;
    // Whole seconds and the remainder in nanoseconds: 1500 ms becomes 1 s and 500000000 ns. A
    // signal can cut the sleep short, and the loop then sleeps only for what was left.
    timespec want{static_cast<time_t>(ms / 1000), static_cast<long>((ms % 1000) * 1000000)};
    timespec left;
    while (nanosleep(&want, &left) != 0 && errno == EINTR) want = left;
  }
  // `deadline_ms` is on the MonotonicMs scale, not the wall clock. The return does not say whether
  // input, an error or the deadline ended the wait, so callers have to check for themselves.
  void WaitFds(const std::vector<int>& fds, int64_t deadline_ms) override {
    std::vector<pollfd> polls;
    for (int fd : fds) polls.push_back(pollfd{fd, POLLIN, 0});
    for (;;) {
      // Worked out afresh each round, so an interrupted poll does not lengthen the wait. A
      // deadline already past gives a timeout of 0, which still looks once for input.
      int64_t left = deadline_ms - MonotonicMs();
      if (left < 0) left = 0;
      // poll takes an int; a longer wait is cut to INT_MAX, and the deadline test below sends it
      // round again.
      int timeout = left > INT_MAX ? INT_MAX : static_cast<int>(left);
      int n = poll(polls.empty() ? nullptr : polls.data(), polls.size(), timeout);
      if (n > 0) return;
      if (n < 0 && errno != EINTR) return;
      if (n == 0 && MonotonicMs() >= deadline_ms) return;
    }
  }

 private:
  WallTime last_wall_;
  int64_t last_mono_ = 0;
};

RealClock real_clock;
// Not owned: a clock given to SetClock must outlive its use. Passing null brings the real clock
// back.
Clock* current_clock = &real_clock;

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // January and February count with the year before, so the year starts in March and a leap day
  // falls at its end. For 2000-03-01 the era is 5 and the day within it 0, giving 5 * 146097 -
  // 719468 = 11017.
  y -= m <= 2;
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil, by the same March-based years in eras of 400 years or 146097 days.
// Day 0 gives era 4, year 369 of it and day 306 of that year, which is month 10 counted from
// March: 1970-01-01.
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// Division rounding down, where C++ rounds towards zero. Second -1 thus belongs to day -1 with
// 86399 seconds gone, 23:59:59 on 1969-12-31, and not to day 0 with a negative time.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// The calendar date and time of day `secs` seconds after 1970-01-01 00:00.
WallTime CalendarAt(int64_t secs) {
  int64_t days = FloorDiv(secs, 86400);
  int64_t rest = secs - days * 86400;
  WallTime t;
  CivilFromDays(days, t.year, t.month, t.day);
  t.hour = static_cast<int>(rest / 3600);
  t.minute = static_cast<int>(rest / 60 % 60);
  t.second = static_cast<int>(rest % 60);
  return t;
}

}  // namespace

WallTime WallTimeAt(int64_t unix_seconds) {
  const time_t t = static_cast<time_t>(unix_seconds);
  struct tm tm;
  // The comparison catches a time_t too narrow for the value. When it or localtime_r fails, the
  // calendar arithmetic below answers instead, in UTC rather than local time.
  if (static_cast<int64_t>(t) == unix_seconds && localtime_r(&t, &tm) != nullptr) {
    return WallTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
  }
  // Years 1 to 9999 only: each field stays within its range.
  constexpr int64_t kYear1 = -62135596800, kYear10000 = 253402300800;
  if (unix_seconds < kYear1) unix_seconds = kYear1;
  if (unix_seconds >= kYear10000) unix_seconds = kYear10000 - 1;
  return CalendarAt(unix_seconds);
}

// Ends when `fd` can take output or one of `fds` has input, so a caller blocked on writing still
// notices arriving bytes. The deadline is handled as in RealClock::WaitFds.
void Clock::WaitWritable(int fd, const std::vector<int>& fds, int64_t deadline_ms) {
  std::vector<pollfd> polls{pollfd{fd, POLLOUT, 0}};
  for (int f : fds) polls.push_back(pollfd{f, POLLIN, 0});
  for (;;) {
    int64_t left = deadline_ms - MonotonicMs();
    if (left < 0) left = 0;
    const int timeout = left > INT_MAX ? INT_MAX : static_cast<int>(left);
    const int n = poll(polls.data(), polls.size(), timeout);
    if (n > 0) return;
    if (n < 0 && errno != EINTR) return;
    if (MonotonicMs() >= deadline_ms) return;
  }
}

Clock& GetClock() { return *current_clock; }
void SetClock(Clock* clock) { current_clock = clock ? clock : &real_clock; }

FakeClock::FakeClock(WallTime start) : wall_ms_(0) { SetWall(start); }

// No time zone is applied here or in SetWall, so the fields set come back unchanged on every
// machine.
WallTime FakeClock::Now() { return CalendarAt(FloorDiv(wall_ms_, 1000)); }

int64_t FakeClock::MonotonicMs() { return mono_ms_; }

void FakeClock::SleepMs(int64_t ms) {
  if (ms > 0) Advance(ms);
}

void FakeClock::WaitFds(const std::vector<int>& fds, int64_t deadline_ms) {
  // Input already waiting ends the wait at once, as it would on the real clock.
  std::vector<pollfd> polls;
  for (int fd : fds) polls.push_back(pollfd{fd, POLLIN, 0});
  // A zero timeout only looks at the descriptors. With nothing ready, the fake time jumps straight
  // to the deadline and no real time passes.
  if (!polls.empty() && poll(polls.data(), polls.size(), 0) > 0) return;
  if (deadline_ms > mono_ms_) Advance(deadline_ms - mono_ms_);
}

void FakeClock::WaitWritable(int fd, const std::vector<int>& fds, int64_t deadline_ms) {
  std::vector<pollfd> polls{pollfd{fd, POLLOUT, 0}};
  for (int f : fds) polls.push_back(pollfd{f, POLLIN, 0});
  if (poll(polls.data(), polls.size(), 0) > 0) return;
  if (deadline_ms > mono_ms_) Advance(deadline_ms - mono_ms_);
}

// Wall and monotonic time move together here, while SetWall moves the wall time alone and so
// leaves running deadlines untouched.
void FakeClock::Advance(int64_t ms) {
  wall_ms_ += ms;
  mono_ms_ += ms;
}

void FakeClock::SetWall(WallTime t) {
  int64_t days = DaysFromCivil(t.year, t.month, t.day);
  // 1970-01-02 00:01:02 is 1 day, so 1441 minutes or 86460000 ms, plus 2000 ms for the seconds.
  wall_ms_ = ((days * 24 + t.hour) * 60 + t.minute) * 60000 + static_cast<int64_t>(t.second) * 1000;
}

int32_t SecondsSinceMidnight() {
  // One reading for all three fields; separate ones could straddle a minute or midnight and mix
  // two times.
  WallTime t = GetClock().Now();
  return t.hour * 3600 + t.minute * 60 + t.second;
}

int MinuteOfDay() {
  WallTime t = GetClock().Now();
  // Seconds are dropped, not rounded: 23:59:59 gives 1439.
  return t.hour * 60 + t.minute;
}

// Shared set-up of the door benchmarks: a caller on a pty and a door state ready for input.
#pragma once
#include <fcntl.h>
#include <pty.h>
#include <sys/resource.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "door/door.h"
#include "door/door_state.h"
#include "platform/clock.h"
#include "platform/port.h"

// Writes a file of the benchmark's game directory directly; exits with a message on failure.
inline void BenchPut(const std::string& name, const std::string& text) {
  const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    std::perror(name.c_str());
    std::exit(1);
  }
  close(fd);
}

inline int64_t BenchNowUs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

inline int64_t BenchCpuUs() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1000000LL + ru.ru_utime.tv_usec +
         ru.ru_stime.tv_usec;
}

// Opens a pty pair; exits with a message when the system has none.
inline void BenchOpenPty(int& master, int& slave) {
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
    std::perror("openpty");
    std::exit(1);
  }
}

// A remote ANSI caller on descriptor `fd`, no local screen, hours of time left.
inline std::unique_ptr<Port> BenchDoorOnDescriptor(int fd) {
  DoorResetState();
  PortChoice choice;
  choice.kind = PortChoice::Kind::kDescriptor;
  choice.fd = fd;
  std::unique_ptr<Port> port = MakePort(choice);
  if (!port->Open()) {
    std::fprintf(stderr, "cannot open the pty as the caller's channel\n");
    std::exit(1);
  }
  DoorState& d = Door();
  d.port = port.get();
  d.LocalOnly = 0;
  d.SysopConsole = false;
  d.AnsiMode = d.ColourMode = -1;
  d.TimeAllowed = 1000;
  d.DoorStartMinute = d.LogonMinute = MinuteOfDay();
  d.TimeLeft = 1000;
  d.KeyboardTimeout = 3600;
  d.DoorStartMs = d.LastActivityMs = GetClock().MonotonicMs();
  d.LastActivity = DoorSecondsNow();
  return port;
}

// What waits on a descriptor: every byte that arrives until none has come for 50 ms (the first
// byte given `first_ms`), for tests that read the far end of a socket, pipe or pty.
#pragma once
#include <poll.h>
#include <unistd.h>

#include <string>

inline std::string ReadWaiting(int fd, int first_ms = 50) {
  std::string out;
  char buf[8192];
  pollfd p{fd, POLLIN, 0};
  for (int ms = first_ms; poll(&p, 1, ms) > 0 && (p.revents & POLLIN); ms = 50) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

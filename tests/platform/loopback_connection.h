// A TCP connection over the loopback, as a host accepts a caller: the accepted end (the host's,
// handed to the door) and the caller's end. For tests and benchmarks of socket channels.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// False (both ends -1 or closed) when no connection could be made.
inline bool LoopbackConnection(int& host, int& caller) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  host = caller = -1;
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0) return false;
  if (bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(listener, 1) == 0 &&
      getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
    caller = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (caller >= 0 && connect(caller, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
      host = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  }
  close(listener);
  if (host >= 0) return true;
  if (caller >= 0) close(caller);
  caller = -1;
  return false;
}

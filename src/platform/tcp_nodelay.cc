// Nagle's algorithm off on a host's TCP socket while the door holds it: the door's screens and
// echoes are small writes, which Nagle and delayed acknowledgements would hold back for tens of
// milliseconds.
#include "platform/tcp_nodelay.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace {
bool IntOption(int fd, int level, int option, int& value) {
  socklen_t len = sizeof value;
  return getsockopt(fd, level, option, &value, &len) == 0;
}

bool IsTcpStream(int fd) {
  int domain = 0, type = 0;
  return IntOption(fd, SOL_SOCKET, SO_DOMAIN, domain) &&
         (domain == AF_INET || domain == AF_INET6) && IntOption(fd, SOL_SOCKET, SO_TYPE, type) &&
         type == SOCK_STREAM;
}
}  // namespace

int TcpNoDelayOn(int fd) {
  int old = 0;
  if (fd < 0 || !IsTcpStream(fd) || !IntOption(fd, IPPROTO_TCP, TCP_NODELAY, old)) return -1;
  old = old != 0 ? 1 : 0;
  const int on = 1;
  if (old == 0 && setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0) return -1;
  return old;
}

void TcpNoDelayRestore(int fd, int old) {
  if (fd < 0 || old < 0) return;
  (void)setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &old, sizeof old);
}

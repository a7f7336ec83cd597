// Nagle's algorithm off on the caller's TCP socket while the channel holds it, put back after.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "platform/port.h"
#include "platform/tcp_nodelay.h"

namespace {

// A connection over the loopback of `family`: the accepted end (the host's socket, handed to
// the door) and the connecting end (the caller's). Both -1 when the family has no loopback here.
struct Connection {
  int host = -1, caller = -1;
  ~Connection() {
    if (host >= 0) close(host);
    if (caller >= 0) close(caller);
  }
};

bool Connect(int family, Connection& c) {
  sockaddr_storage addr{};
  socklen_t len = 0;
  if (family == AF_INET) {
    auto* a = reinterpret_cast<sockaddr_in*>(&addr);
    a->sin_family = AF_INET;
    a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    len = sizeof *a;
  } else {
    auto* a = reinterpret_cast<sockaddr_in6*>(&addr);
    a->sin6_family = AF_INET6;
    a->sin6_addr = in6addr_loopback;
    len = sizeof *a;
  }
  const int listener = socket(family, SOCK_STREAM, 0);
  if (listener < 0) return false;
  bool ok = bind(listener, reinterpret_cast<sockaddr*>(&addr), len) == 0 &&
            listen(listener, 1) == 0 &&
            getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) == 0;
  if (ok) {
    c.caller = socket(family, SOCK_STREAM, 0);
    ok = c.caller >= 0 && connect(c.caller, reinterpret_cast<sockaddr*>(&addr), len) == 0;
  }
  if (ok) c.host = accept(listener, nullptr, nullptr);
  close(listener);
  return ok && c.host >= 0;
}

// TCP_NODELAY of `fd`; -1 when the option cannot be read (no TCP socket).
int NoDelay(int fd) {
  int v = 0;
  socklen_t len = sizeof v;
  if (getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &v, &len) != 0) return -1;
  return v != 0 ? 1 : 0;
}

std::unique_ptr<Port> DescriptorChannel(int fd, bool telnet) {
  PortChoice choice;
  choice.kind = PortChoice::Kind::kDescriptor;
  choice.fd = fd;
  choice.telnet = telnet;
  return MakePort(choice);
}

TEST(TcpNoDelay, OnWhileTheChannelHoldsTheSocketAndTheHostsValueAfter) {
  struct Case {
    const char* what;
    int family;
    bool telnet;      // telnet:N, or fd:N / a DOOR32.SYS handle (a plain 8-bit channel)
    int hostSetting;  // TCP_NODELAY as the host left it
  };
  const Case cases[] = {
      {"telnet:N on IPv4", AF_INET, true, 0},
      {"fd:N / DOOR32.SYS handle on IPv4", AF_INET, false, 0},
      {"a host that had it on already", AF_INET, false, 1},
      {"telnet:N on IPv6", AF_INET6, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Connection conn;
    if (!Connect(c.family, conn)) {
      ASSERT_NE(c.family, AF_INET) << "no IPv4 loopback";
      continue;  // a machine without IPv6
    }
    ASSERT_EQ(setsockopt(conn.host, IPPROTO_TCP, TCP_NODELAY, &c.hostSetting, sizeof(int)), 0);
    auto port = DescriptorChannel(conn.host, c.telnet);
    ASSERT_TRUE(port->Open());
    EXPECT_EQ(NoDelay(conn.host), 1);
    port->Close();
    EXPECT_EQ(NoDelay(conn.host), c.hostSetting);
    ASSERT_TRUE(port->Open());  // opened again: on again, and back once more at the end
    EXPECT_EQ(NoDelay(conn.host), 1);
    port.reset();
    EXPECT_EQ(NoDelay(conn.host), c.hostSetting);
  }
}

TEST(TcpNoDelay, StdioOnOneSocketIsPutBackAsItWas) {
  Connection conn;
  ASSERT_TRUE(Connect(AF_INET, conn));
  const int saved_in = dup(STDIN_FILENO), saved_out = dup(STDOUT_FILENO);
  dup2(conn.host, STDIN_FILENO);  // a host that runs the door with the socket as stdin/stdout
  dup2(conn.host, STDOUT_FILENO);
  PortChoice choice;
  choice.kind = PortChoice::Kind::kStdio;
  auto port = MakePort(choice);
  const bool opened = port->Open();
  const int during = NoDelay(conn.host);
  port.reset();
  const int after = NoDelay(conn.host);
  dup2(saved_in, STDIN_FILENO);
  dup2(saved_out, STDOUT_FILENO);
  close(saved_in);
  close(saved_out);
  ASSERT_TRUE(opened);
  EXPECT_EQ(during, 1);
  EXPECT_EQ(after, 0);
}

TEST(TcpNoDelay, OtherDescriptorsAreLeftAlone) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  auto port = DescriptorChannel(pair[0], false);
  ASSERT_TRUE(port->Open());  // the channel works all the same
  port->Send("x");
  port->Close();
  char c = 0;
  EXPECT_EQ(read(pair[1], &c, 1), 1);
  EXPECT_EQ(c, 'x');
  EXPECT_EQ(TcpNoDelayOn(pair[0]), -1);
  close(pair[0]);
  close(pair[1]);

  const int udp = socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(udp, 0);
  EXPECT_EQ(TcpNoDelayOn(udp), -1);
  EXPECT_EQ(NoDelay(udp), -1);  // nothing was set on it
  close(udp);
  int pipefd[2];
  ASSERT_EQ(pipe(pipefd), 0);
  EXPECT_EQ(TcpNoDelayOn(pipefd[1]), -1);
  close(pipefd[0]);
  close(pipefd[1]);
  EXPECT_EQ(TcpNoDelayOn(-1), -1);
  TcpNoDelayRestore(-1, 0);  // nothing to put back: no effect
}

}  // namespace

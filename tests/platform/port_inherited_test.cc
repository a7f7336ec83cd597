// What the host handed over: descriptors judged without a byte read or written, the note taken
// at the start, and the channel a comm type and handle make of them.
#include "platform/port_inherited.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

namespace {

// Reads what is waiting on `fd` without blocking.
std::string Pending(int fd) {
  std::string out;
  char buf[256];
  pollfd p{fd, POLLIN, 0};
  // A timeout of 0 makes poll only look. At end of file poll can still report POLLIN while read
  // returns 0, so the break below is what ends the loop then.
  while (poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

TEST(ClassifyFd, EachKindAndNothingReadOrWritten) {
  int pair[2], pipes[2], master = -1, slave = -1;
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  ASSERT_EQ(pipe(pipes), 0);
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  // The port stays zero from the initializer, so the kernel picks a free one and the bind cannot
  // clash with a port in use.
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&any), sizeof any), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  const int unconnected = socket(AF_INET, SOCK_STREAM, 0);
  const int datagram = socket(AF_UNIX, SOCK_DGRAM, 0);
  const int null_device = open("/dev/null", O_RDWR);
  FILE* file = tmpfile();
  ASSERT_NE(file, nullptr);
  // Duplicating and closing at once yields a number that was valid a moment ago and is free now.
  // Nothing may open a descriptor between here and the loop over the rows, or it could take this
  // number.
  int closed = dup(null_device);
  close(closed);

  // Bytes waiting on both sides of the socket: judging it must take none and send none.
  ASSERT_EQ(write(pair[1], "typed", 5), 5);
  ASSERT_EQ(write(pair[0], "sent", 4), 4);
  const struct {
    const char* name;
    int fd;
    FdKind kind;
  } rows[] = {
      {"connected socket", pair[0], FdKind::kConnectedSocket},
      {"listening socket", listener, FdKind::kListeningSocket},
      {"stream socket without a peer", unconnected, FdKind::kOtherSocket},
      {"datagram socket", datagram, FdKind::kOtherSocket},
      {"pipe", pipes[0], FdKind::kPipe},
      {"pty", slave, FdKind::kTerminal},
      {"/dev/null", null_device, FdKind::kOther},
      {"file", fileno(file), FdKind::kOther},
      {"closed", closed, FdKind::kClosed},
      {"negative", -1, FdKind::kClosed},
  };
  for (const auto& r : rows) EXPECT_EQ(ClassifyFd(r.fd), r.kind) << r.name;
  // Each end must still hold exactly what the other wrote: a missing byte would mean the check
  // read from the socket, an extra one that it wrote to it.
  EXPECT_EQ(Pending(pair[0]), "typed");
  EXPECT_EQ(Pending(pair[1]), "sent");

  // The closed number is left out because it may belong to something else by now, and the
  // temporary file is left to fclose, which closes its descriptor too.
  for (int fd : {pair[0], pair[1], pipes[0], pipes[1], master, slave, listener, unconnected,
                 datagram, null_device})
    close(fd);
  fclose(file);
}

TEST(StartKindOf, ADescriptorOpenedAfterTheNoteIsNotTheHosts) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  const int later = dup(pair[0]);  // a number that is free at the note...
  close(later);
  // The note has to come after the close above, so that it records this number as free, and before
  // the sockets made below.
  NoteStartDescriptors();
  EXPECT_EQ(StartKindOf(pair[0]), FdKind::kConnectedSocket);
  EXPECT_EQ(StartKindOf(later), FdKind::kClosed);
  // ... then taken by a socket the process makes itself, and a noted one replaced by another.
  int other[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, other), 0);
  ASSERT_EQ(dup2(other[0], later), later);
  EXPECT_EQ(StartKindOf(later), FdKind::kClosed);
  // Here the number was open at the note and the new occupant is a connected socket as well.
  // Neither the number nor the kind tells them apart, so the answer kClosed shows that the note
  // identifies the socket itself.
  ASSERT_EQ(dup2(other[0], pair[1]), pair[1]);
  EXPECT_EQ(StartKindOf(pair[1]), FdKind::kClosed);
  for (int fd : {pair[0], pair[1], other[0], other[1], later}) close(fd);
}

TEST(HostHandleChoice, OnlyAHostSocketWithStdioAwayFromTheCallerIsTheChannel) {
  using K = FdKind;
  // The kinds are given as plain values, so numbers such as 5 and 7 need no open descriptor. Most
  // refused rows differ from an accepted one in a single input: the handle INT_MAX + 1 still
  // claims a connected socket, so only its range can rule it out. It also needs the 64-bit field,
  // as an int could not hold it.
  const struct {
    const char* name;
    int comm_type;
    int64_t handle;
    K stdin_kind, handle_kind;
    int fd;  // the channel's descriptor; -1: standard input/output
  } rows[] = {
      {"socket door, stdio on /dev/null", 2, 5, K::kOther, K::kConnectedSocket, 5},
      {"socket door, stdin closed", 2, 7, K::kClosed, K::kConnectedSocket, 7},
      {"socket while stdin is the host's pty", 2, 5, K::kTerminal, K::kConnectedSocket, -1},
      {"socket while stdin is a pipe", 2, 5, K::kPipe, K::kConnectedSocket, -1},
      {"local comm type with a socket", 0, 5, K::kOther, K::kConnectedSocket, -1},
      {"serial comm type", 1, 5, K::kOther, K::kConnectedSocket, -1},
      {"handle -1", 2, -1, K::kOther, K::kClosed, -1},
      {"handle 0", 2, 0, K::kConnectedSocket, K::kConnectedSocket, -1},
      {"handle beyond any descriptor", 2, int64_t{INT_MAX} + 1, K::kOther, K::kConnectedSocket,
       -1},
      {"closed handle", 2, 9, K::kOther, K::kClosed, -1},
      {"listening socket", 2, 5, K::kOther, K::kListeningSocket, -1},
      {"socket without a peer", 2, 5, K::kOther, K::kOtherSocket, -1},
      {"pty handle", 2, 5, K::kOther, K::kTerminal, -1},
      {"file handle", 2, 5, K::kOther, K::kOther, -1},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    std::string why;
    const PortChoice c = HostHandleChoice(r.comm_type, r.handle, r.stdin_kind, r.handle_kind, why);
    // A reason is expected for both outcomes, not just for a refused handle.
    EXPECT_FALSE(why.empty());
    if (r.fd < 0) {
      EXPECT_EQ(c.kind, PortChoice::Kind::kStdio);
      // Searching backwards from position 0 can match only at the start, so this is a prefix test;
      // the rest of the reason may vary by row.
      EXPECT_EQ(why.rfind("caller on standard input/output: ", 0), 0u) << why;
    } else {
      EXPECT_EQ(c.kind, PortChoice::Kind::kDescriptor);
      EXPECT_EQ(c.fd, r.fd);
      EXPECT_FALSE(c.telnet);  // the host has done telnet with the caller already
    }
  }
}

}  // namespace

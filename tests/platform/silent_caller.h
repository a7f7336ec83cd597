// A caller on a real socket with tiny buffers whose far end never reads: the door's output to
// it fills the line at once and waits for room.
#pragma once
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <memory>

#include "platform/port.h"

// Makes the socket pair in `fds` (the door's end first) and opens the door's port on it.
inline std::unique_ptr<Port> SilentCallerPort(int fds[2]) {
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) {
    ADD_FAILURE() << "socketpair";
    return nullptr;
  }
  const int small = 2048;
  setsockopt(fds[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  setsockopt(fds[1], SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  PortChoice choice;
  choice.kind = PortChoice::Kind::kDescriptor;
  choice.fd = fds[0];
  std::unique_ptr<Port> port = MakePort(choice);
  if (!port->Open()) ADD_FAILURE() << "the caller's port does not open";
  return port;
}

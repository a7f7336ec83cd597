// The caller on descriptors the host handed over: standard input/output (how a Linux BBS host
// starts a native door), or one inherited socket or pty, optionally a raw telnet socket.
#include <fcntl.h>
#include <unistd.h>

#include "platform/port_channels.h"
#include "platform/port_fd.h"
#include "platform/tcp_nodelay.h"

namespace {
// The descriptors belong to the host and stay open when the door lets go of them, so the
// channel can be opened again. A tty among them (the host's pty is often still cooked) is raw
// with no echo while the door holds it; a TCP socket among them has Nagle's algorithm off (its
// old setting is the host's and comes back with Close).
class DescriptorPort : public FdPort {
 public:
  DescriptorPort(int in_fd, int out_fd, bool telnet)
      : in_fd_(in_fd), out_fd_(out_fd), telnet_(telnet) {}
  ~DescriptorPort() override { Close(); }
  bool Open() override {
    if (IsOpen()) return true;
    if (in_fd_ < 0 || fcntl(in_fd_, F_GETFL) < 0 || fcntl(out_fd_, F_GETFL) < 0) return false;
    // Before the first byte goes out (a telnet channel's opening offers go with the attach).
    in_nodelay_ = TcpNoDelayOn(in_fd_);
    out_nodelay_ = out_fd_ != in_fd_ ? TcpNoDelayOn(out_fd_) : -1;
    AttachRaw(in_fd_, out_fd_, telnet_);
    return true;
  }
  void Close() override {
    if (!IsOpen()) return;
    Flush();
    // In the opposite order: standard output may be the same socket as standard input.
    TcpNoDelayRestore(out_fd_, out_nodelay_);
    TcpNoDelayRestore(in_fd_, in_nodelay_);
    in_nodelay_ = out_nodelay_ = -1;
    DetachRestore();
  }
 private:
  int in_fd_, out_fd_;
  bool telnet_;
  int in_nodelay_ = -1, out_nodelay_ = -1;  // what TCP_NODELAY was before Open (-1: untouched)
};
}  // namespace

std::unique_ptr<Port> MakeStdioPort() {
  return std::make_unique<DescriptorPort>(STDIN_FILENO, STDOUT_FILENO, false);
}

std::unique_ptr<Port> MakeDescriptorPort(int fd, bool telnet) {
  return std::make_unique<DescriptorPort>(fd, fd, telnet);
}

// The caller on a descriptor the host handed over (a socket or a pty), optionally raw telnet.
#include <fcntl.h>
#include <unistd.h>

#include "platform/port_channels.h"
#include "platform/port_fd.h"
#include "platform/tty_modes.h"

namespace {
class DescriptorPort : public FdPort {
 public:
  DescriptorPort(int fd, bool telnet) : fd_(fd), telnet_(telnet) {}
  ~DescriptorPort() override { Close(); }
  bool Open() override {
    if (IsOpen()) return true;
    if (fd_ < 0 || fcntl(fd_, F_GETFL) < 0) return false;
    termios t{};
    if (isatty(fd_) && tcgetattr(fd_, &t) == 0) {
      MakeRawModes(t);
      slot_ = SetTtyModes(fd_, t);
    }
    Attach(fd_, fd_, telnet_);
    return true;
  }
  // The descriptor belongs to the host and stays open, so the channel can be opened again.
  void Close() override {
    if (!IsOpen()) return;
    RestoreTtyModes(slot_);
    slot_ = -1;
    Detach();
  }
 private:
  int fd_;
  bool telnet_;
  int slot_ = -1;
};
}  // namespace

std::unique_ptr<Port> MakeDescriptorPort(int fd, bool telnet) {
  return std::make_unique<DescriptorPort>(fd, telnet);
}

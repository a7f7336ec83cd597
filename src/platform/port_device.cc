// The caller on a serial device (/dev/ttyS0, /dev/ttyUSB0 ...): carrier is the DCD line.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/port_channels.h"
#include "platform/port_fd.h"

namespace {
class DevicePort : public FdPort {
 public:
  explicit DevicePort(std::string path) : path_(std::move(path)) {}
  ~DevicePort() override { Close(); }
  bool Open() override {
    if (IsOpen()) return true;
    fd_ = open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) return false;
    int lines = 0;
    // A device without modem lines (a pty, say) has carrier while open and loses it on hang-up.
    modem_ = ioctl(fd_, TIOCMGET, &lines) == 0;
    AttachRaw(fd_, fd_, false, [this](termios& t) {  // the speed the BBS set is left alone
      t.c_cflag |= CRTSCTS;
      t.c_iflag |= IXON | IXOFF;
      if (modem_) t.c_cflag &= ~static_cast<tcflag_t>(CLOCAL);
    });
    return true;
  }
  void Close() override {
    if (!IsOpen()) return;
    DetachRestore();
    close(fd_);
    fd_ = -1;
  }
 protected:
  bool LineDropped() override {
    if (!modem_) return false;
    int lines = 0;
    if (ioctl(fd_, TIOCMGET, &lines) != 0) return true;  // the device went away
    return (lines & TIOCM_CAR) == 0;
  }
 private:
  std::string path_;
  int fd_ = -1;
  bool modem_ = false;
};
}  // namespace

std::unique_ptr<Port> MakeDevicePort(const std::string& path) {
  return std::make_unique<DevicePort>(path);
}

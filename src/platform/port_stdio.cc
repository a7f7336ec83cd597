// The caller on standard input/output, as a Linux BBS host starts a native door.
#include <fcntl.h>
#include <unistd.h>

#include "platform/port_channels.h"
#include "platform/port_fd.h"
#include "platform/tty_modes.h"

namespace {
class StdioPort : public FdPort {
 public:
  ~StdioPort() override { Close(); }
  bool Open() override {
    if (IsOpen()) return true;
    if (fcntl(STDIN_FILENO, F_GETFL) < 0 || fcntl(STDOUT_FILENO, F_GETFL) < 0) return false;
    // The host's pty is often still cooked: raw, no echo, until the door lets go of it.
    termios t{};
    if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &t) == 0) {
      MakeRawModes(t);
      slot_ = SetTtyModes(STDIN_FILENO, t);
    }
    Attach(STDIN_FILENO, STDOUT_FILENO, false);
    return true;
  }
  void Close() override {
    if (!IsOpen()) return;
    RestoreTtyModes(slot_);
    slot_ = -1;
    Detach();
  }
 private:
  int slot_ = -1;
};
}  // namespace

std::unique_ptr<Port> MakeStdioPort() { return std::make_unique<StdioPort>(); }

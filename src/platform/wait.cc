// The door's one blocking wait: for the caller's channel, the local keyboard or a deadline.
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/port.h"
#include "platform/wait.h"

namespace {
void Earlier(int64_t& wake, int64_t candidate) {
  if (candidate >= 0 && candidate < wake) wake = candidate;
}
}  // namespace

void WaitForInput(Port* port, Console* console, int64_t deadline_ms) {
  // A hang-up or stop signal is taken by the caller of the wait, in local play too.
  if (HangupSignalled()) return;
  // The carrier test may itself read a byte that just arrived, so ask for waiting input after it.
  if (port != nullptr && port->IsOpen() &&
      (port->CharsWaiting() || port->CarrierLost() || port->CharsWaiting()))
    return;
  if (console != nullptr && console->KeyWaiting()) return;
  int64_t wake = deadline_ms;
  std::vector<int> fds;
  if (port != nullptr && port->IsOpen()) {
    Earlier(wake, port->NextReadyMs());
    if (port->WaitFd() >= 0) fds.push_back(port->WaitFd());
  }
  if (HangupWaitFd() >= 0) fds.push_back(HangupWaitFd());  // a signal ends the wait
  if (console != nullptr) {
    Earlier(wake, console->NextReadyMs());
    if (console->WaitFd() >= 0) fds.push_back(console->WaitFd());
  }
  if (wake <= GetClock().MonotonicMs()) return;
  GetClock().WaitFds(fds, wake);
}

// The door's one blocking wait: for the caller's channel, the local keyboard or a deadline.
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/port.h"
#include "platform/wait.h"

namespace {
constexpr int64_t kLineLookMs = 500;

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

void WaitForLineChange(Port* port, int64_t deadline_ms) {
  if (HangupSignalled()) return;
  int64_t wake = deadline_ms;
  std::vector<int> fds;
  if (HangupWaitFd() >= 0) fds.push_back(HangupWaitFd());
  if (port != nullptr && port->IsOpen()) {
    Earlier(wake, port->NextReadyMs());
    // While a byte waits unread the descriptor can stay readable (more bytes, or the end of the
    // line after them), which would wake the wait again at once: it is looked at later instead.
    if (port->CharsWaiting())
      Earlier(wake, GetClock().MonotonicMs() + kLineLookMs);
    else if (port->WaitFd() >= 0)
      fds.push_back(port->WaitFd());
  }
  if (wake <= GetClock().MonotonicMs()) return;
  GetClock().WaitFds(fds, wake);
}

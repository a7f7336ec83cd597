// Raw mode for terminals, with the saved modes put back on every way out.
#include "platform/tty_modes.h"

#include <csignal>
#include <cstdlib>
#include <initializer_list>
#include <unistd.h>

namespace {
// Keeps the former modes of up to eight terminals in a fixed table, so that a normal release,
// exit() and a fatal signal can each put them back. SetTtyModes fills a slot and returns its
// index, RestoreTtyModes gives back that one slot, and RestoreAllTtyModes empties the table for
// the exit and signal handlers. The active flag marks slots whose modes are still owed to a
// terminal.
struct Saved {
  volatile std::sig_atomic_t active = 0;
  int fd = -1;
  termios modes{};
};
constexpr int kSlots = 8;
Saved g_saved[kSlots];
bool g_atexit_done = false;

extern "C" void RestoreAtExit() { RestoreAllTtyModes(); }

extern "C" void OnFatalSignal(int sig) {
  RestoreAllTtyModes();
  static const char kShowCursor[] = "\x1b[?25h";
  if (isatty(STDOUT_FILENO)) {
    ssize_t ignored = write(STDOUT_FILENO, kShowCursor, sizeof kShowCursor - 1);
    (void)ignored;
  }
  // With the default action back in place, the raised signal ends the process once this handler
  // returns, so the parent sees the real signal as the cause.
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}
}  // namespace

void MakeRawModes(termios& t) {
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                      IXON | IXOFF | IUCLC | IMAXBEL);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ECHOE | ECHOK | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  t.c_cflag |= CS8 | CREAD;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
}

int SetTtyModes(int fd, const termios& modes) {
  termios old{};
  if (tcgetattr(fd, &old) != 0) return -1;
  int slot = -1;
  for (int i = 0; i < kSlots; ++i) {
    if (!g_saved[i].active) {
      slot = i;
      break;
    }
  }
  // With all eight slots taken the terminal is left as it was; RestoreTtyModes ignores the -1.
  if (slot < 0) return -1;
  g_saved[slot].fd = fd;
  g_saved[slot].modes = old;
  // Set after fd and modes but before tcsetattr, so the old modes are on record by the time the
  // terminal changes.
  g_saved[slot].active = 1;
  if (!g_atexit_done) {
    std::atexit(RestoreAtExit);
    InstallTtyRestoreOnFatalSignals();
    g_atexit_done = true;
  }
  if (tcsetattr(fd, TCSANOW, &modes) != 0) {
    g_saved[slot].active = 0;
    return -1;
  }
  return slot;
}

void RestoreTtyModes(int slot) {
  if (slot < 0 || slot >= kSlots || !g_saved[slot].active) return;
  g_saved[slot].active = 0;
  tcsetattr(g_saved[slot].fd, TCSANOW, &g_saved[slot].modes);
}

void RestoreAllTtyModes() {
  // Newest first, so a terminal saved twice ends with its oldest modes.
  for (int i = kSlots - 1; i >= 0; --i) {
    if (g_saved[i].active) {
      g_saved[i].active = 0;
      tcsetattr(g_saved[i].fd, TCSANOW, &g_saved[i].modes);
    }
  }
}

void InstallTtyRestoreOnFatalSignals() {
  for (int sig : {SIGTERM, SIGINT, SIGQUIT, SIGABRT}) {
    // A handler the program set for itself (to end a session cleanly, say) is kept.
    struct sigaction old {};
    // An ignored signal stays ignored too, as SIG_IGN is not SIG_DFL.
    if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) continue;
    struct sigaction sa {};
    sa.sa_handler = OnFatalSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
  }
}

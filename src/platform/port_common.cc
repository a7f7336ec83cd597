// Choosing the caller's channel, the channel of local play, the hang-up signal and the stop
// signals taken like it.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>

#include "platform/port.h"
#include "platform/port_channels.h"

namespace {
volatile std::sig_atomic_t g_hangup = 0;
// Set while the sysop's shell runs: Ctrl-C and Ctrl-\ typed there are for its programs.
volatile std::sig_atomic_t g_keyboard_signals_ignored = 0;
// BBS play: keyboard signals come from the caller's line (noise before it is in raw mode).
volatile std::sig_atomic_t g_keyboard_signals_are_noise = 0;
// A pipe made readable by the hang-up, so that a wait in poll ends with it.
int g_hangup_pipe[2] = {-1, -1};

// Only notes the signal: the door takes it at its next check, so no file write or screen update
// is cut in half. A second signal finds the note already made and changes nothing.
extern "C" void OnHangup(int) {
  if (g_hangup) return;
  g_hangup = 1;
  if (g_hangup_pipe[1] >= 0) {
    const int saved = errno;
    const char one = 1;
    ssize_t ignored = write(g_hangup_pipe[1], &one, 1);
    (void)ignored;
    errno = saved;
  }
}

extern "C" void OnStopSignal(int sig, siginfo_t* info, void*) {
  // The kernel sends SIGINT and SIGQUIT for keys typed at a terminal; kill() from outside says
  // so in si_code.
  const bool typed = info != nullptr && info->si_code == SI_KERNEL;
  if (typed && (g_keyboard_signals_ignored || g_keyboard_signals_are_noise) &&
      (sig == SIGINT || sig == SIGQUIT))
    return;
  OnHangup(sig);
}

void MakeHangupPipe() {
  if (g_hangup_pipe[0] < 0 && pipe2(g_hangup_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    g_hangup_pipe[0] = g_hangup_pipe[1] = -1;
  }
}

// Local play: no caller, a channel that never opens.
class NonePort : public Port {
 public:
  bool Open() override { return false; }
  void Close() override {}
  bool IsOpen() const override { return false; }
  void FlushInput() override {}
  bool CharsWaiting() override { return false; }
  int GetChar() override { return 0; }
  void Send(std::string_view) override {}
  bool CarrierLost() override { return false; }
};

// "N" as a descriptor number: digits only, no sign, no blank.
bool ParseFd(const std::string& text, int& fd) {
  if (text.empty() || text.size() > 9) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  fd = std::atoi(text.c_str());
  return true;
}

// The caller's character set by name; unset or empty is auto.
bool ParseCharset(const char* env, CallerCharset& charset) {
  const std::string value = env == nullptr ? "" : env;
  if (value.empty() || value == "auto") charset = CallerCharset::kAuto;
  else if (value == "cp437") charset = CallerCharset::kCp437;
  else if (value == "utf8" || value == "utf-8") charset = CallerCharset::kUtf8;
  else return false;
  return true;
}
}  // namespace

void InstallHangupSignal() {
  // A write to a vanished caller must give EPIPE, not end the program.
  std::signal(SIGPIPE, SIG_IGN);
  MakeHangupPipe();
  struct sigaction sa {};
  sa.sa_handler = OnHangup;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a blocking wait returns so the door sees the hang-up
  sigaction(SIGHUP, &sa, nullptr);
}

void InstallStopSignals(bool callerLineNoise) {
  g_keyboard_signals_are_noise = callerLineNoise ? 1 : 0;
  // A Ctrl-Z in the caller's noise must not stop the door; the sysop's shell gets the default
  // back for its jobs.
  if (callerLineNoise) std::signal(SIGTSTP, SIG_IGN);
  MakeHangupPipe();
  struct sigaction sa {};
  sa.sa_sigaction = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_SIGINFO;  // no SA_RESTART, as for the hang-up
  for (int sig : {SIGTERM, SIGINT, SIGQUIT}) sigaction(sig, &sa, nullptr);
}

void IgnoreKeyboardSignals(bool ignore) { g_keyboard_signals_ignored = ignore ? 1 : 0; }

bool HangupSignalled() { return g_hangup != 0; }

void ClearHangupSignal() {
  g_hangup = 0;
  char buf[64];
  if (g_hangup_pipe[0] >= 0)
    while (read(g_hangup_pipe[0], buf, sizeof buf) > 0) {
    }
}

int HangupWaitFd() { return g_hangup_pipe[0]; }

PortChoice PortChoiceFromEnvironment() {
  PortChoice choice;
  const char* env = std::getenv("BRINDLOX_PORT");
  const std::string value = env == nullptr ? "" : env;
  if (value.empty() || value == "stdio") {
    choice.kind = PortChoice::Kind::kStdio;
  } else if (value == "none") {
    choice.kind = PortChoice::Kind::kNone;
  } else if (value[0] == '/') {
    choice.kind = PortChoice::Kind::kDevice;
    choice.device = value;
  } else if (value.rfind("fd:", 0) == 0 && ParseFd(value.substr(3), choice.fd)) {
    choice.kind = PortChoice::Kind::kDescriptor;
  } else if (value.rfind("telnet:", 0) == 0 && ParseFd(value.substr(7), choice.fd)) {
    choice.kind = PortChoice::Kind::kDescriptor;
    choice.telnet = true;
  } else {
    choice.kind = PortChoice::Kind::kNone;
    choice.error = "BRINDLOX_PORT=" + value +
                 " is not understood (use stdio, none, /dev/..., fd:N or telnet:N)";
  }
  if (choice.error.empty() && !ParseCharset(std::getenv("BRINDLOX_CHARSET"), choice.charset)) {
    choice.kind = PortChoice::Kind::kNone;
    choice.error = std::string("BRINDLOX_CHARSET=") + std::getenv("BRINDLOX_CHARSET") +
                   " is not understood (use cp437, utf8 or auto)";
  }
  return choice;
}

namespace {
std::unique_ptr<Port> MakeChannel(const PortChoice& choice) {
  switch (choice.kind) {
    case PortChoice::Kind::kStdio: return MakeStdioPort();
    case PortChoice::Kind::kDevice: return MakeDevicePort(choice.device);
    case PortChoice::Kind::kDescriptor: return MakeDescriptorPort(choice.fd, choice.telnet);
    case PortChoice::Kind::kMemory: return std::make_unique<MemoryPort>();
    case PortChoice::Kind::kNone: break;
  }
  return nullptr;
}
}  // namespace

std::unique_ptr<Port> MakePort(const PortChoice& choice) {
  std::unique_ptr<Port> channel = MakeChannel(choice);
  if (!channel) return std::make_unique<NonePort>();
  return WithCallerCharset(std::move(channel), choice.charset);
}

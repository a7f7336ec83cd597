// The sysop's shell (F5): the sysop's own command interpreter on the local terminal, then the
// repaint; a session ended by a signal while the shell runs ends the shell first.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "door/door.h"
#include "door/session_internal.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/port.h"

namespace {

// How long a shell and its job get to end after the hang-up before they are killed.
constexpr int kShellGraceMs = 3000;

// COMSPEC when the sysop set one, else the login shell, else the system's.
std::string ShellPath() {
  for (const char* name : {"COMSPEC", "SHELL"}) {
    const char* v = std::getenv(name);
    if (v && *v) return v;
  }
  return "/bin/sh";
}

// Reaps the shell, however long it takes.
void Reap(pid_t pid) {
  int status;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

bool Reaped(pid_t pid) {
  int status;
  const pid_t r = waitpid(pid, &status, WNOHANG);
  return r == pid || (r < 0 && errno == ECHILD);
}

// Blocks until the shell ends (true: reaped) or a hang-up or stop signal is noted (false): the
// shell's pidfd and the signal's pipe in one poll. Without pidfds, waitpid until a signal
// interrupts it.
bool WaitForShellOrSignal(pid_t pid, int pidfd) {
  for (;;) {
    if (Reaped(pid)) return true;
    if (HangupSignalled()) return false;
    if (pidfd < 0) {
      int status;
      if (waitpid(pid, &status, 0) == pid) return true;
      continue;
    }
    pollfd fds[2] = {{pidfd, POLLIN, 0}, {HangupWaitFd(), POLLIN, 0}};
    poll(fds, HangupWaitFd() >= 0 ? 2 : 1, -1);
  }
}

// The session is ending while the shell runs: the shell, its own process group and the job that
// holds the terminal get a hang-up (an interactive shell ignores SIGTERM); whatever still runs
// after a grace period is killed. The shell is always reaped before the door goes on.
void EndShell(pid_t pid, int pidfd) {
  const pid_t job = isatty(STDIN_FILENO) ? tcgetpgrp(STDIN_FILENO) : -1;
  for (int sig : {SIGHUP, SIGTERM, SIGCONT}) {
    kill(pid, sig);
    kill(-pid, sig);  // fails harmlessly when the shell made no group of its own
    if (job > 0 && job != getpgrp()) kill(-job, sig);
  }
  // Real time, whatever clock the door runs on: the shell is a real process.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(kShellGraceMs);
  while (!Reaped(pid) && std::chrono::steady_clock::now() < giveUp) {
    if (pidfd >= 0) {
      pollfd fd{pidfd, POLLIN, 0};
      poll(&fd, 1, kShellGraceMs);
    } else {
      usleep(50 * 1000);
    }
  }
  if (Reaped(pid)) return;  // the pid is nobody's once reaped: no signal after that
  kill(pid, SIGKILL);
  Reap(pid);
}

// A shell ended while it had given the terminal to a job of its own leaves the door in the
// background, where changing the terminal's modes would stop it: the door takes it back.
void ReclaimTerminal() {
  if (!isatty(STDIN_FILENO) || tcgetpgrp(STDIN_FILENO) == getpgrp()) return;
  sigset_t ttou, old;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &old);
  tcsetpgrp(STDIN_FILENO, getpgrp());
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

// Runs the shell and waits for it. Returns an empty text, or why it could not be started.
std::string RunShell(const std::string& path) {
  // A pipe closed by a successful exec tells the parent whether the shell started.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return std::strerror(errno);
  // The ending signals wait until the child has its own dispositions: the door's handler must
  // never run in the child, whose note would reach the door's pipe but not its flag.
  sigset_t ending, old;
  sigemptyset(&ending);
  for (int sig : {SIGHUP, SIGTERM, SIGINT, SIGQUIT}) sigaddset(&ending, sig);
  sigprocmask(SIG_BLOCK, &ending, &old);
  IgnoreKeyboardSignals(true);

  const pid_t pid = fork();
  if (pid == 0) {
    for (int sig : {SIGHUP, SIGTERM, SIGINT, SIGQUIT, SIGPIPE, SIGTSTP}) signal(sig, SIG_DFL);
    sigprocmask(SIG_SETMASK, &old, nullptr);
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    execvp(argv[0], argv);
    const int err = errno;
    (void)!write(report[1], &err, sizeof err);
    _exit(127);
  }
  const int forkErr = errno;
  sigprocmask(SIG_SETMASK, &old, nullptr);
  std::string failure;
  if (pid < 0) failure = std::strerror(forkErr);
  close(report[1]);
  if (pid > 0) {
    int err = 0;
    ssize_t n;
    while ((n = read(report[0], &err, sizeof err)) < 0 && errno == EINTR) {
    }
    if (n == static_cast<ssize_t>(sizeof err)) failure = std::strerror(err);
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (!WaitForShellOrSignal(pid, pidfd)) EndShell(pid, pidfd);
    if (pidfd >= 0) close(pidfd);
  }
  close(report[0]);
  IgnoreKeyboardSignals(false);
  ReclaimTerminal();
  return failure;
}

}  // namespace

void DoorShell() {
  DoorState& d = Door();
  uint16_t screen[2000];
  DoorSaveScreen(screen);
  const int savedRow = d.CursorRow, savedCol = d.CursorCol;
  const std::string savedKey = d.DoorKey;

  DoorNewLine(1);
  DoorPrint("Sysop has exited to DOS ...", {.fg = kLightRed, .newline = true});
  DoorNewLine(1);

  DoorFlushOutput();  // the caller waits while the shell runs
  std::string failure;
  const std::string path = ShellPath();
  if (Console* c = d.console) {
    DoorWorkArea(true);
    c->Clear(7);
    c->Suspend();
    failure = RunShell(path);
    c->Resume();
    c->Clear(7);
    DoorWorkArea(false);
  }
  // A host that stopped the door while the shell ran: the shell is gone, the session ends now.
  DoorSignalCheck();
  // The time in the shell is not inactivity; it still counts against the caller's time.
  d.LastActivity = DoorSecondsNow();
  d.LastActivityMs = GetClock().MonotonicMs();

  DoorCls(0);
  if (!failure.empty() && d.console) {
    // Only the sysop learns why; the caller just sees the door come back.
    const std::string text = "Cannot start the shell " + path + ": " + failure;
    d.console->Write("\x1b[12;1H\x1b[1;31;40m" + text.substr(0, 79) + "\x1b[0m");
  }
  DoorNewLine(2);
  DoorPrint("I'm back. Thanks for waiting!", {.fg = kLightCyan, .newline = true, .centre = true});
  DoorPause();
  DoorRepaintScreen(screen);
  DoorPrint("", {.row = savedRow, .col = savedCol});
  d.DoorKey = savedKey;
}

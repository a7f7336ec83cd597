// The sysop's shell (F5): the sysop's own command interpreter on the local terminal, then the repaint.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "door/door.h"
#include "door/session_internal.h"
#include "platform/clock.h"
#include "platform/console.h"

namespace {

// COMSPEC when the sysop set one, else the login shell, else the system's.
std::string ShellPath() {
  for (const char* name : {"COMSPEC", "SHELL"}) {
    const char* v = std::getenv(name);
    if (v && *v) return v;
  }
  return "/bin/sh";
}

// Runs the shell and waits for it. Returns an empty text, or why it could not be started.
std::string RunShell(const std::string& path) {
  // A pipe closed by a successful exec tells the parent whether the shell started.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return std::strerror(errno);
  struct sigaction ignore {}, oldInt{}, oldQuit{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGINT, &ignore, &oldInt);
  sigaction(SIGQUIT, &ignore, &oldQuit);

  const pid_t pid = fork();
  if (pid == 0) {
    signal(SIGINT, SIG_DFL);
    signal(SIGQUIT, SIG_DFL);
    signal(SIGHUP, SIG_DFL);
    signal(SIGPIPE, SIG_DFL);
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    execvp(argv[0], argv);
    const int err = errno;
    (void)!write(report[1], &err, sizeof err);
    _exit(127);
  }
  std::string failure;
  if (pid < 0) failure = std::strerror(errno);
  close(report[1]);
  if (pid > 0) {
    int err = 0;
    ssize_t n;
    while ((n = read(report[0], &err, sizeof err)) < 0 && errno == EINTR) {
    }
    if (n == static_cast<ssize_t>(sizeof err)) failure = std::strerror(err);
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  close(report[0]);
  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGQUIT, &oldQuit, nullptr);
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

// What the host handed the door at start-up, and the channel a DOOR32.SYS comm type and handle
// make of it.
#include "platform/port_inherited.h"

#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <map>

namespace {

// Records the kind, device and inode of the descriptors open at one moment, then checks later
// questions against that record. NoteStartDescriptors fills g_noted through Note and ClassifyFd;
// StartKindOf looks a number up and confirms with fstat that it still names the same file.
// HostHandleChoice touches no descriptor: it turns a comm type, a handle and two kinds passed in
// by its caller into a port choice and a reason. The note has to come before StartKindOf is used,
// since an empty map makes any descriptor look closed.
struct Noted {
  FdKind kind;
  dev_t dev;
  ino_t ino;
};
std::map<int, Noted> g_noted;

constexpr int kScanWithoutProc = 1024;  // how far the descriptors are tried without /proc

bool IntOption(int fd, int option, int& value) {
  socklen_t len = sizeof value;
  return getsockopt(fd, SOL_SOCKET, option, &value, &len) == 0;
}

FdKind SocketKind(int fd) {
  int type = 0, listening = 0;
  if (!IntOption(fd, SO_TYPE, type) || type != SOCK_STREAM) return FdKind::kOtherSocket;
  // Asked before getpeername, because a listening socket has no peer and would otherwise come out
  // as kOtherSocket.
  if (IntOption(fd, SO_ACCEPTCONN, listening) && listening) return FdKind::kListeningSocket;
  sockaddr_storage peer{};
  socklen_t len = sizeof peer;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0) return FdKind::kOtherSocket;
  return FdKind::kConnectedSocket;
}

void Note(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return;
  g_noted[fd] = Noted{ClassifyFd(fd), st.st_dev, st.st_ino};
}

// The open descriptors as /proc lists them; false when /proc cannot be read.
bool NoteFromProc() {
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return false;
  // Reading the directory takes a descriptor of its own, which appears in the listing; it is
  // skipped because closedir ends it below.
  const int own = dirfd(dir);
  while (const dirent* e = readdir(dir)) {
    char* end = nullptr;
    const long fd = std::strtol(e->d_name, &end, 10);
    // The entries "." and ".." hold no digits, so `end` stays at the start of the name and they
    // are passed over.
    if (end == e->d_name || *end != '\0' || fd == own || fd < 0 || fd > INT_MAX) continue;
    Note(static_cast<int>(fd));
  }
  closedir(dir);
  return true;
}

}  // namespace

bool PortSetInEnvironment() {
  const char* env = std::getenv("BRINDLOX_PORT");
  return env != nullptr && *env != '\0';
}

FdKind ClassifyFd(int fd) {
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0) return FdKind::kClosed;
  if (S_ISSOCK(st.st_mode)) return SocketKind(fd);
  if (isatty(fd)) return FdKind::kTerminal;
  if (S_ISFIFO(st.st_mode)) return FdKind::kPipe;
  return FdKind::kOther;
}

const char* FdKindText(FdKind kind) {
  switch (kind) {
    case FdKind::kClosed: return "not open";
    case FdKind::kTerminal: return "a terminal";
    case FdKind::kPipe: return "a pipe";
    case FdKind::kConnectedSocket: return "a connected socket";
    case FdKind::kListeningSocket: return "a listening socket";
    case FdKind::kOtherSocket: return "a socket without a caller";
    case FdKind::kOther: return "a file or device";
  }
  return "unknown";
}

void NoteStartDescriptors() {
  g_noted.clear();
  if (NoteFromProc()) return;
  for (int fd = 0; fd < kScanWithoutProc; ++fd) Note(fd);
}

FdKind StartKindOf(int fd) {
  const auto it = g_noted.find(fd);
  if (it == g_noted.end()) return FdKind::kClosed;
  struct stat st {};
  // The number alone proves little: if 5 was closed and then reused for another file, device or
  // inode differs and the answer is kClosed.
  if (fstat(fd, &st) != 0 || st.st_dev != it->second.dev || st.st_ino != it->second.ino)
    return FdKind::kClosed;
  return it->second.kind;
}

PortChoice HostHandleChoice(int comm_type, int64_t handle, FdKind stdin_kind, FdKind handle_kind,
                            std::string& why) {
  PortChoice stdio;
  stdio.kind = PortChoice::Kind::kStdio;
  const std::string on_stdio = "caller on standard input/output: ";
  if (comm_type != 2) {
    why = on_stdio + "comm type " + std::to_string(comm_type) + " is no socket";
    return stdio;
  }
  // Tested on the 64-bit value before the cast to int below: 4294967301 would otherwise narrow to
  // 5 and pick an unrelated descriptor. 0 is refused as well, being standard input itself.
  if (handle < 1 || handle > INT_MAX) {
    why = on_stdio + "handle " + std::to_string(handle) + " names no socket";
    return stdio;
  }
  const std::string descriptor = "descriptor " + std::to_string(handle);
  if (handle_kind != FdKind::kConnectedSocket) {
    why = on_stdio + descriptor + " was " + FdKindText(handle_kind) + " at the start";
    return stdio;
  }
  if (stdin_kind == FdKind::kTerminal || stdin_kind == FdKind::kPipe) {
    why = on_stdio + "standard input is the host's " +
          (stdin_kind == FdKind::kTerminal ? "terminal" : "pipe");
    return stdio;
  }
  PortChoice socket;
  socket.kind = PortChoice::Kind::kDescriptor;
  socket.fd = static_cast<int>(handle);
  socket.telnet = false;
  why = "caller on " + descriptor + ", the host's connected socket (8-bit, no telnet handling)";
  return socket;
}

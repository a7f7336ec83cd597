// Locks between nodes: open-file-description locks on bytes of brindlox.lck or on record ranges.
#include "platform/lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/files.h"
#include "platform/fs_ops.h"
#include "platform/lost_directory.h"
#include "platform/runtime_error.h"

namespace {

constexpr const char* kLockFileName = "brindlox.lck";

// Takes (F_WRLCK, waiting) or drops (F_UNLCK) an OFD lock on [offset, offset + length).
bool SetLock(int fd, short type, int64_t offset, int64_t length) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(offset);
  fl.l_len = static_cast<off_t>(length);
  fl.l_pid = 0;  // required for OFD locks
  int cmd = type == F_UNLCK ? F_OFD_SETLK : F_OFD_SETLKW;
  for (;;) {
    if (Fs().lock(fd, cmd, &fl) == 0) return true;
    if (errno != EINTR) return false;
  }
}

// How deep each lock is held in this process.
int held_depth[64];

// The lock file, open once for the process: every lock is a byte of that one open file
// description, taken and dropped by itself, so a lock costs its two calls and not a look-up, an
// open and a close besides. A child after fork() (which would share the description, and so every
// lock, with its parent) or a new current directory opens its own.
struct LockFile {
  int fd = -1;
  pid_t pid = 0;
  std::string dir;
};

std::string CurrentDirectory() {
  char buf[4096];
  return getcwd(buf, sizeof buf) != nullptr ? std::string(buf) : std::string();
}

int LockFileFd() {
  static LockFile file;
  const pid_t pid = getpid();
  std::string dir = CurrentDirectory();
  if (file.fd >= 0 && file.pid == pid && file.dir == dir) return file.fd;
  if (file.fd >= 0 && file.pid == pid) {
    // No lock can be held here: a directory is changed only between sessions.
    Fs().close(file.fd);
  }
  file.fd = -1;
  const std::string path = ResolvePath(kLockFileName);
  // The lock file holds nothing, so its creation needs no sync.
  const int fd = Fs().open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) throw RuntimeError(GameDirectoryLost() ? 57 : 75, 0, "cannot open " + path);
  file = {fd, pid, std::move(dir)};
  return fd;
}

}  // namespace

GameLock::GameLock(LockId id) : id_(static_cast<int>(id)) {
  if (id_ < 0 || id_ >= 64) throw RuntimeError(5, 0, "bad lock");  // illegal function call
  if (held_depth[id_] > 0) {  // already ours: nothing to wait for
    ++held_depth[id_];
    return;
  }
  const int fd = LockFileFd();
  if (!SetLock(fd, F_WRLCK, id_, 1)) {
    // Permission denied, or a device error when the game directory is lost.
    throw RuntimeError(GameDirectoryLost() ? 57 : 70, 0, "cannot lock " + std::string(kLockFileName));
  }
  fd_ = fd;
  ++held_depth[id_];
}

GameLock::~GameLock() {
  --held_depth[id_];
  if (fd_ >= 0) SetLock(fd_, F_UNLCK, id_, 1);
}

RecordLock::RecordLock(int fd, int64_t offset, int64_t length)
    : fd_(fd), offset_(offset), length_(length) {
  if (!SetLock(fd_, F_WRLCK, offset_, length_))
    throw RuntimeError(GameDirectoryLost() ? 57 : 70, 0, "cannot lock record");
}

RecordLock::~RecordLock() { SetLock(fd_, F_UNLCK, offset_, length_); }

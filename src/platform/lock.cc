// Locks between nodes: open-file-description locks on bytes of brindlox.lck or on record ranges.
#include "platform/lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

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

}  // namespace

GameLock::GameLock(LockId id) : id_(static_cast<int>(id)) {
  if (id_ < 0 || id_ >= 64) throw RuntimeError(5, 0, "bad lock");  // illegal function call
  if (held_depth[id_]++ > 0) return;  // already ours: nothing to wait for
  std::string path;
  try {
    path = ResolvePath(kLockFileName);
  } catch (...) {
    --held_depth[id_];  // a look-up that failed holds nothing
    throw;
  }
  // The lock file holds nothing, so its creation needs no sync.
  fd_ = Fs().open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    --held_depth[id_];
    throw RuntimeError(GameDirectoryLost() ? 57 : 75, 0, "cannot open " + path);
  }
  if (!SetLock(fd_, F_WRLCK, id_, 1)) {
    Fs().close(fd_);
    fd_ = -1;
    --held_depth[id_];
    // Permission denied, or a device error when the game directory is lost.
    throw RuntimeError(GameDirectoryLost() ? 57 : 70, 0, "cannot lock " + path);
  }
}

GameLock::~GameLock() {
  --held_depth[id_];
  if (fd_ < 0) return;
  SetLock(fd_, F_UNLCK, 0, 0);
  Fs().close(fd_);
}

RecordLock::RecordLock(int fd, int64_t offset, int64_t length)
    : fd_(fd), offset_(offset), length_(length) {
  if (!SetLock(fd_, F_WRLCK, offset_, length_))
    throw RuntimeError(GameDirectoryLost() ? 57 : 70, 0, "cannot lock record");
}

RecordLock::~RecordLock() { SetLock(fd_, F_UNLCK, offset_, length_); }

// Locks between nodes: open-file-description locks on bytes of brindlox.lck or on record ranges.
#include "platform/lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/files.h"
#include "platform/fs_ops.h"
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
    if (fcntl(fd, cmd, &fl) == 0) return true;
    if (errno != EINTR) return false;
  }
}

// How deep each lock is held in this process.
int held_depth[64];

// The record ranges this process holds, by descriptor. A range already covered on the same
// descriptor is not locked again: an unlock of it would drop the outer lock's bytes too.
struct HeldRange {
  int fd;
  int64_t offset, length;  // length 0: to the end of all offsets
};
std::vector<HeldRange>& HeldRanges() {
  static std::vector<HeldRange> held;
  return held;
}

bool Covered(int fd, int64_t offset, int64_t length) {
  for (const HeldRange& h : HeldRanges()) {
    if (h.fd != fd || offset < h.offset) continue;
    if (h.length == 0 || (length != 0 && offset + length <= h.offset + h.length)) return true;
  }
  return false;
}

}  // namespace

GameLock::GameLock(LockId id) : id_(static_cast<int>(id)) {
  if (id_ < 0 || id_ >= 64) throw RuntimeError(5, 0, "bad lock");  // illegal function call
  if (held_depth[id_]++ > 0) return;  // already ours: nothing to wait for
  std::string path = ResolvePath(kLockFileName);
  // The lock file holds nothing, so its creation needs no sync.
  fd_ = Fs().open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    --held_depth[id_];
    throw RuntimeError(75, 0, "cannot open " + path);
  }
  if (!SetLock(fd_, F_WRLCK, id_, 1)) {
    Fs().close(fd_);
    fd_ = -1;
    --held_depth[id_];
    throw RuntimeError(70, 0, "cannot lock " + path);  // permission denied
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
  if (Covered(fd_, offset_, length_)) {
    nested_ = true;
    return;
  }
  if (!SetLock(fd_, F_WRLCK, offset_, length_)) throw RuntimeError(70, 0, "cannot lock record");
  HeldRanges().push_back({fd_, offset_, length_});
}

RecordLock::~RecordLock() {
  if (nested_) return;
  std::vector<HeldRange>& held = HeldRanges();
  for (auto it = held.begin(); it != held.end(); ++it) {
    if (it->fd == fd_ && it->offset == offset_ && it->length == length_) {
      held.erase(it);
      break;
    }
  }
  SetLock(fd_, F_UNLCK, offset_, length_);
}

// Sync points: the files and directories changed since the last one are synced, once each; a
// pass over many files ends with one sync of the whole file system instead where that file
// system is known to pass such a sync on, and with the same syncs one by one elsewhere.
#include "platform/file_sync.h"

#include <fcntl.h>
#include <sys/vfs.h>

#include <cerrno>
#include <set>
#include <utility>

#include "platform/files.h"
#include "platform/fs_ops.h"
#include "platform/runtime_error.h"

namespace {

struct Unsynced {
  std::set<std::string> files;
  std::set<std::string> dirs;
  int pass_depth = 0;
};

Unsynced& Pending() {
  static Unsynced pending;
  return pending;
}

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Opens `path` for a sync; -1 with errno when it cannot be.
int OpenForSync(const std::string& path, int extra) {
  return Fs().open(path.c_str(), O_RDONLY | O_CLOEXEC | extra, 0);
}

// Syncs one name's data (files) or entries (directories); 0 or the failure's errno. A file gone
// since it was written needs nothing: its deletion is its directory's to sync.
int SyncOne(const std::string& path, bool directory) {
  const int fd = OpenForSync(path, directory ? O_DIRECTORY : 0);
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? 0 : errno;
  int err = 0;
  if ((directory ? Fs().fsync(fd) : Fs().fdatasync(fd)) != 0) err = errno;
  Fs().close(fd);
  return directory && err == EINVAL ? 0 : err;
}

// File systems whose syncfs(2) writes out everything the game wrote: the kernel passes it to
// their own sync. FUSE (0x65735546) returns 0 and syncs nothing; NFS, CIFS/SMB, 9p and any type
// not named here are synced file by file.
constexpr unsigned long kFuseType = 0x65735546;

bool SyncfsPassedOn(unsigned long type) {
  switch (type) {
    case 0xEF53:      // ext2, ext3, ext4
    case 0x58465342:  // xfs
    case 0x9123683E:  // btrfs
    case 0x01021994:  // tmpfs (nothing to write out)
    case 0xF2F52010:  // f2fs
    case 0x794C7630:  // overlayfs: syncs its upper file system
      return true;
    default:
      return false;
  }
}

bool TrustedFd(int fd) {
  struct statfs st {};
  return Fs().fstatfs(fd, &st) == 0 && SyncfsPassedOn(static_cast<unsigned long>(st.f_type));
}

[[noreturn]] void SyncFailed(int err, const std::string& what) {
  throw RuntimeError(SyncErrorFor(err), 0, "cannot sync " + what);
}

// Syncs what was noted (with `outside_only`, only the absolute names: the rest lie in the game
// directory, which a syncfs has just covered). The notes are dropped before the syncs: a failed
// sync is an error, never tried again, since a second fsync can succeed with the data lost.
void SyncNoted(bool outside_only) {
  Unsynced& p = Pending();
  const std::set<std::string> files = std::exchange(p.files, {});
  const std::set<std::string> dirs = std::exchange(p.dirs, {});
  int err = 0;
  std::string failed;
  auto sync = [&](const std::set<std::string>& names, bool directory) {
    for (const std::string& n : names) {
      if (outside_only && !n.starts_with('/')) continue;
      if (int e = SyncOne(n, directory); e != 0 && err == 0) err = e, failed = n;
    }
  };
  sync(files, false);
  sync(dirs, true);
  if (err != 0) SyncFailed(err, failed);
}

}  // namespace

void NoteFileWritten(const std::string& path) { Pending().files.insert(path); }

void NoteNameChanged(const std::string& path, bool now) {
  if (now && Pending().pass_depth == 0) return SyncDirectoryOf(path);
  Pending().dirs.insert(DirectoryOf(path));
}

int SyncErrorFor(int err) { return err == ENOSPC || err == EDQUOT ? 61 : 57; }

void SyncDirectoryOf(const std::string& path) {
  const std::string dir = DirectoryOf(path);
  if (int err = SyncOne(dir, true); err != 0) SyncFailed(err, dir);
}

void SyncWrittenFiles() {
  if (Pending().pass_depth > 0) return;  // the pass ends with one sync of everything
  if (Pending().files.empty() && Pending().dirs.empty()) return;
  SyncNoted(false);
}

bool OnLocalFileSystem(int fd) { return TrustedFd(fd); }

bool OnFuse(int fd) {
  struct statfs st {};
  return Fs().fstatfs(fd, &st) == 0 && static_cast<unsigned long>(st.f_type) == kFuseType;
}

bool GameDirectorySyncfsTrusted() {
  const int fd = OpenForSync(".", O_DIRECTORY);
  if (fd < 0) return false;
  const bool trusted = TrustedFd(fd);
  Fs().close(fd);
  return trusted;
}

void SyncGameDirectory() {
  const int fd = OpenForSync(".", O_DIRECTORY);
  int err = fd < 0 ? errno : 0;
  if (fd >= 0 && !TrustedFd(fd)) {
    Fs().close(fd);
    return SyncNoted(false);  // every file and directory noted, one by one
  }
  if (fd >= 0) {
    if (Fs().syncfs(fd) != 0) err = errno;
    Fs().close(fd);
  }
  if (err != 0) {
    Pending().files.clear();
    Pending().dirs.clear();
    SyncFailed(err, "the game directory");
  }
  // Names on other file systems (a bulletin path elsewhere) are synced one by one.
  SyncNoted(true);
}

FileSyncPass::FileSyncPass() { ++Pending().pass_depth; }

FileSyncPass::~FileSyncPass() {
  if (!finished_) --Pending().pass_depth;
}

void FileSyncPass::Finish() {
  if (finished_) return;
  finished_ = true;
  if (--Pending().pass_depth == 0) SyncGameDirectory();
}

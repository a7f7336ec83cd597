// The table of file-system calls: the system's own unless a test replaced some, each behind the
// guard of the lost game directory.
#include "platform/fs_ops.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <set>

#include "platform/lost_directory.h"

namespace {

// Descriptors and directory streams of files named by a full path: not the game directory's
// (the game's files are named relative to it, its current directory).
std::set<int>& OutsideFds() {
  static std::set<int> fds;
  return fds;
}
std::set<DIR*>& OutsideDirs() {
  static std::set<DIR*> dirs;
  return dirs;
}

// Looks at the first character only: "data/x", an empty path and a null one count as the game's,
// "/tmp/x" does not, and neither does an absolute path that leads into the game directory.
bool InGame(const char* path) { return path == nullptr || path[0] != '/'; }
// The sets are shared by the threads of a step's apply, which open, write and close files at once.
std::mutex& OutsideMutex() {
  static std::mutex m;
  return m;
}

// A descriptor missing from the set counts as the game's, so one opened without this table is
// guarded like a game file. OutsideMutex is not recursive: calling this or the DIR overload while
// holding it would deadlock.
bool InGame(int fd) {
  std::lock_guard<std::mutex> hold(OutsideMutex());
  return OutsideFds().count(fd) == 0;
}
bool InGame(DIR* d) {
  std::lock_guard<std::mutex> hold(OutsideMutex());
  return OutsideDirs().count(d) == 0;
}

// The call unless refused; a failure (the value `failed`) noted with its errno kept.
template <typename R, typename F>
R Guarded(FsUse use, bool game, R failed, F&& call) {
  // A refused call reaches neither the system nor a test's replacement; the caller gets the same
  // value as for a failure.
  if (!FsCallAllowed(use, game)) return failed;
  const R result = call();
  if (result == failed) {
    // Noting the failure may change errno, and callers such as TakeLock read it afterwards to tell
    // EAGAIN and EINTR from other errors.
    const int err = errno;
    FsCallFailed(err, game);
    errno = err;
  }
  return result;
}

// The kernel reuses descriptor numbers, so a game file may get one still listed as outside if its
// earlier close bypassed Close; the erase removes that stale entry. The path overload of InGame
// takes no lock, so it may run under the mutex.
void NoteOpened(int fd, const char* path) {
  if (fd < 0) return;
  std::lock_guard<std::mutex> hold(OutsideMutex());
  if (InGame(path)) OutsideFds().erase(fd);
  else OutsideFds().insert(fd);
}

// O_RDONLY is 0 on Linux and cannot be tested as a bit, so an open is a read when none of these is
// set: O_RDONLY | O_CLOEXEC reads, O_RDWR | O_CREAT changes.
constexpr int kChanging = O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND;

}  // namespace

namespace fs_guard {

int Open(const std::function<int(const char*, int, mode_t)>& call, const char* path, int flags,
         mode_t mode) {
  const int fd = Guarded((flags & kChanging) != 0 ? FsUse::kChange : FsUse::kRead, InGame(path),
                         -1, [&] { return call(path, flags, mode); });
  NoteOpened(fd, path);
  return fd;
}

int Mkostemp(const std::function<int(char*, int)>& call, char* path_template, int flags) {
  const bool game = InGame(path_template);
  const int fd = Guarded(FsUse::kChange, game, -1, [&] { return call(path_template, flags); });
  // The template is the call's to rewrite, so the answer taken before it is handed on as a path
  // that gives the same result: "" is the game's, "/" is outside.
  NoteOpened(fd, game ? "" : "/");
  return fd;
}

ssize_t Write(const std::function<ssize_t(const std::string&, int, const char*, size_t, int64_t)>& call,
              const std::string& path, int fd, const char* data, size_t size, int64_t offset) {
  // The result type is deduced from the failure value, so a plain -1 would narrow the count to
  // int. A short write is not a failure and is returned as it came.
  return Guarded(FsUse::kChange, InGame(fd), ssize_t{-1},
                 [&] { return call(path, fd, data, size, offset); });
}

ssize_t Read(const std::function<ssize_t(int, char*, size_t, int64_t)>& call, int fd, char* buf,
             size_t size, int64_t offset) {
  return Guarded(FsUse::kRead, InGame(fd), ssize_t{-1}, [&] { return call(fd, buf, size, offset); });
}

int Truncate(const std::function<int(int, off_t)>& call, int fd, off_t length) {
  return Guarded(FsUse::kChange, InGame(fd), -1, [&] { return call(fd, length); });
}

int Chmod(const std::function<int(int, mode_t)>& call, int fd, mode_t mode) {
  return Guarded(FsUse::kChange, InGame(fd), -1, [&] { return call(fd, mode); });
}

int Sync(const std::function<int(int)>& call, int fd) {
  return Guarded(FsUse::kChange, InGame(fd), -1, [&] { return call(fd); });
}

int Close(const std::function<int(int)>& call, int fd) {
  // Asked before the entry is erased, since afterwards an outside descriptor would pass for the
  // game's.
  const bool game = InGame(fd);
  {
    std::lock_guard<std::mutex> hold(OutsideMutex());
    // Erased before the close: once the number is free, another thread's open may get it and list
    // it, and a later erase would remove that new entry.
    OutsideFds().erase(fd);
  }
  return Guarded(FsUse::kRelease, game, -1, [&] { return call(fd); });
}

int Rename(const std::function<int(const char*, const char*)>& call, const char* from,
           const char* to) {
  // One absolute name is enough to make the rename an outside one: "a.tmp" to "/mnt/a" is not the
  // game's.
  return Guarded(FsUse::kChange, InGame(from) && InGame(to), -1, [&] { return call(from, to); });
}

int Unlink(const std::function<int(const char*)>& call, const char* path) {
  return Guarded(FsUse::kChange, InGame(path), -1, [&] { return call(path); });
}

int Stat(const std::function<int(const char*, struct stat*)>& call, const char* path,
         struct stat* st) {
  return Guarded(FsUse::kRead, InGame(path), -1, [&] { return call(path, st); });
}

int Fstat(const std::function<int(int, struct stat*)>& call, int fd, struct stat* st) {
  return Guarded(FsUse::kRead, InGame(fd), -1, [&] { return call(fd, st); });
}

int Fstatfs(const std::function<int(int, struct statfs*)>& call, int fd, struct statfs* st) {
  return Guarded(FsUse::kRead, InGame(fd), -1, [&] { return call(fd, st); });
}

DIR* Opendir(const std::function<DIR*(const char*)>& call, const char* path) {
  // The cast makes the result type DIR*; a bare nullptr would deduce std::nullptr_t.
  DIR* d = Guarded(FsUse::kRead, InGame(path), static_cast<DIR*>(nullptr),
                   [&] { return call(path); });
  if (d != nullptr && !InGame(path)) {
    std::lock_guard<std::mutex> hold(OutsideMutex());
    OutsideDirs().insert(d);
  }
  return d;
}

dirent* Readdir(const std::function<dirent*(DIR*)>& call, DIR* d) {
  // The end of the directory is a null entry too: only one with errno set is a failure.
  const bool game = InGame(d);
  if (!FsCallAllowed(FsUse::kRead, game)) return nullptr;
  dirent* e = call(d);
  // At the end of a directory readdir leaves errno as it was, so the caller has to set it to 0
  // before each call, or an old value is taken for a failure.
  if (e == nullptr && errno != 0) {
    const int err = errno;
    FsCallFailed(err, game);
    errno = err;
  }
  return e;
}

int Closedir(const std::function<int(DIR*)>& call, DIR* d) {
  const bool game = InGame(d);
  {
    std::lock_guard<std::mutex> hold(OutsideMutex());
    // Same order as in Close: the stream's address may be reused as soon as it is closed.
    OutsideDirs().erase(d);
  }
  return Guarded(FsUse::kRelease, game, -1, [&] { return call(d); });
}

int Lock(const std::function<int(int, int, struct flock*)>& call, int fd, int cmd,
         struct flock* fl) {
  // Dropping a lock is refused too: the close that follows drops it without another call.
  return Guarded(FsUse::kLock, InGame(fd), -1, [&] { return call(fd, cmd, fl); });
}

}  // namespace fs_guard

// Assigning to an entry sets only its call; the guard given in FsOps stays, for these calls as for
// a test's.
FsOps RealFsOps() {
  FsOps ops;
  ops.open = [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); };
  ops.mkostemp = [](char* path_template, int flags) { return ::mkostemp(path_template, flags); };
  ops.write = [](const std::string&, int fd, const char* data, size_t size, int64_t offset) {
    // Offset -1 writes at the descriptor's position and moves it; offset 1024 writes there and
    // leaves the position alone.
    return offset < 0 ? ::write(fd, data, size)
                      : ::pwrite(fd, data, size, static_cast<off_t>(offset));
  };
  ops.read = [](int fd, char* buf, size_t size, int64_t offset) {
    return offset < 0 ? ::read(fd, buf, size) : ::pread(fd, buf, size, static_cast<off_t>(offset));
  };
  ops.ftruncate = [](int fd, off_t length) { return ::ftruncate(fd, length); };
  ops.fchmod = [](int fd, mode_t mode) { return ::fchmod(fd, mode); };
  ops.fsync = [](int fd) { return ::fsync(fd); };
  ops.fdatasync = [](int fd) { return ::fdatasync(fd); };
  ops.syncfs = [](int fd) { return ::syncfs(fd); };
  ops.fstatfs = [](int fd, struct statfs* st) { return ::fstatfs(fd, st); };
  ops.close = [](int fd) { return ::close(fd); };
  ops.rename = [](const char* from, const char* to) { return ::rename(from, to); };
  ops.unlink = [](const char* path) { return ::unlink(path); };
  ops.stat = [](const char* path, struct stat* st) { return ::stat(path, st); };
  ops.lstat = [](const char* path, struct stat* st) { return ::lstat(path, st); };
  ops.fstat = [](int fd, struct stat* st) { return ::fstat(fd, st); };
  ops.opendir = [](const char* path) { return ::opendir(path); };
  ops.readdir = [](DIR* dir) { return ::readdir(dir); };
  ops.closedir = [](DIR* dir) { return ::closedir(dir); };
  ops.lock = [](int fd, int cmd, struct flock* fl) { return ::fcntl(fd, cmd, fl); };
  return ops;
}

// Built at first use. Calls read the table without a lock, so entries may be replaced only while
// no other thread uses it.
FsOps& Fs() {
  static FsOps ops = RealFsOps();
  return ops;
}

// The sets of outside descriptors and streams are kept, so those still open stay known as outside.
void ResetFsOps() {
  Fs() = RealFsOps();
  ResetLostDirectory();
}

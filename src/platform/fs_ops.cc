// The table of file-system calls: the system's own unless a test replaced some.
#include "platform/fs_ops.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

FsOps RealFsOps() {
  FsOps ops;
  ops.open = [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); };
  ops.mkostemp = [](char* path_template, int flags) { return ::mkostemp(path_template, flags); };
  ops.write = [](const std::string&, int fd, const char* data, size_t size, int64_t offset) {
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

FsOps& Fs() {
  static FsOps ops = RealFsOps();
  return ops;
}

void ResetFsOps() { Fs() = RealFsOps(); }

// A game directory whose file server goes away, for tests: every call that reaches the
// file-system table's entries is logged as "op name" (the name a descriptor was opened under, or
// for one opened before, such as the lock file the process keeps open, its file's own name),
// and the first call of kind `op` on a name containing `name` fails with `err`; with `cut_off`,
// every call after it fails the same way (the server gone, not one bad answer). `when`, if set,
// must hold for the first failure to come. The real calls run otherwise. The real table is back, and the directory found again, at the end of the scope.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/fs_ops.h"

class CutOffSeam {
 public:
  CutOffSeam(std::string op, std::string name, int err, bool cut_off = false)
      : op_(std::move(op)), name_(std::move(name)), err_(err), cut_off_(cut_off) {
    const FsOps real = RealFsOps();
    FsOps& ops = Fs();
    ops.open = [this, real](const char* path, int flags, mode_t mode) {
      if (Fails("open", path)) return -1;
      const int fd = real.open(path, flags, mode);
      if (fd >= 0) names_[fd] = path;
      return fd;
    };
    ops.mkostemp = [this, real](char* tmpl, int flags) {
      if (Fails("create", tmpl)) return -1;
      const int fd = real.mkostemp(tmpl, flags);
      if (fd >= 0) names_[fd] = tmpl;
      return fd;
    };
    ops.write = [this, real](const std::string& path, int fd, const char* data, size_t size,
                             int64_t offset) -> ssize_t {
      if (Fails("write", Name(fd))) return -1;
      return real.write(path, fd, data, size, offset);
    };
    ops.read = [this, real](int fd, char* buf, size_t size, int64_t offset) -> ssize_t {
      if (Fails("read", Name(fd))) return -1;
      return real.read(fd, buf, size, offset);
    };
    ops.ftruncate = [this, real](int fd, off_t length) {
      return Fails("truncate", Name(fd)) ? -1 : real.ftruncate(fd, length);
    };
    ops.fchmod = [this, real](int fd, mode_t mode) {
      return Fails("chmod", Name(fd)) ? -1 : real.fchmod(fd, mode);
    };
    // The syncs are only logged: a test needs no disk flush.
    ops.fsync = [this](int fd) { return Fails("fsync", Name(fd)) ? -1 : 0; };
    ops.fdatasync = [this](int fd) { return Fails("fdatasync", Name(fd)) ? -1 : 0; };
    ops.syncfs = [this](int fd) { return Fails("syncfs", Name(fd)) ? -1 : 0; };
    // A descriptor is given back even when the server is gone.
    ops.close = [this, real](int fd) {
      const bool fails = Fails("close", Name(fd));
      real.close(fd);
      return fails ? -1 : 0;
    };
    ops.rename = [this, real](const char* from, const char* to) {
      return Fails("rename", to) ? -1 : real.rename(from, to);
    };
    ops.unlink = [this, real](const char* path) {
      return Fails("unlink", path) ? -1 : real.unlink(path);
    };
    ops.stat = [this, real](const char* path, struct stat* st) {
      return Fails("stat", path) ? -1 : real.stat(path, st);
    };
    ops.lstat = [this, real](const char* path, struct stat* st) {
      return Fails("lstat", path) ? -1 : real.lstat(path, st);
    };
    ops.fstat = [this, real](int fd, struct stat* st) {
      return Fails("fstat", Name(fd)) ? -1 : real.fstat(fd, st);
    };
    ops.opendir = [this, real](const char* path) -> DIR* {
      return Fails("opendir", path) ? nullptr : real.opendir(path);
    };
    ops.closedir = [real](DIR* d) { return real.closedir(d); };
    ops.lock = [this, real](int fd, int cmd, struct flock* fl) {
      if (Fails(fl->l_type == F_UNLCK ? "unlock" : "lock", Name(fd))) return -1;
      return real.lock(fd, cmd, fl);
    };
  }
  ~CutOffSeam() { ResetFsOps(); }
  CutOffSeam(const CutOffSeam&) = delete;
  CutOffSeam& operator=(const CutOffSeam&) = delete;

  bool failed() const { return failed_at_ >= 0; }
  // The calls that reached the table after the failing one.
  std::vector<std::string> After() const {
    if (!failed()) return {};
    return std::vector<std::string>(log.begin() + failed_at_ + 1, log.end());
  }

  std::vector<std::string> log;
  std::function<bool()> when;

 private:
  std::string Name(int fd) {
    if (const auto it = names_.find(fd); it != names_.end()) return it->second;
    char link[4096];
    const std::string proc = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = readlink(proc.c_str(), link, sizeof link - 1);
    if (n <= 0) return "";
    const std::string path(link, static_cast<size_t>(n));
    return path.substr(path.rfind('/') + 1);
  }
  bool Fails(const std::string& op, const std::string& name) {
    log.push_back(op + " " + name);
    const bool first = !failed() && op == op_ && name.find(name_) != std::string::npos &&
                       (!when || when());
    if (first) failed_at_ = static_cast<long>(log.size()) - 1;
    if (!first && !(cut_off_ && failed())) return false;
    errno = err_;
    return true;
  }
  std::string op_, name_;
  int err_;
  bool cut_off_;
  long failed_at_ = -1;
  std::map<int, std::string> names_;
};

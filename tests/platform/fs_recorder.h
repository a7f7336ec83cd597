// A test's view of the file layer's calls: every mutating call and sync through the
// file-system table is logged as "op name" (the name a descriptor was opened under), and a
// chosen sync can be made to fail. The real calls run underneath, except the syncs, which are
// only logged (a test needs no disk flush). The real table is back at the end of the scope.
#pragma once
#include <fcntl.h>

#include <cerrno>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/fs_ops.h"

class FsRecorder {
 public:
  FsRecorder() {
    FsOps& ops = Fs();
    const FsOps real = RealFsOps();
    ops.open = [this, real](const char* path, int flags, mode_t mode) {
      const int fd = real.open(path, flags, mode);
      if (fd >= 0) names_[fd] = path;
      return fd;
    };
    ops.mkostemp = [this, real](char* tmpl, int flags) {
      const int fd = real.mkostemp(tmpl, flags);
      if (fd >= 0) names_[fd] = tmpl;
      if (fd >= 0) log.push_back("create " + names_[fd]);
      return fd;
    };
    ops.write = [this, real](const std::string& path, int fd, const char* data, size_t size,
                             int64_t offset) {
      log.push_back("write " + path);
      return real.write(path, fd, data, size, offset);
    };
    ops.fsync = [this](int fd) { return Sync("fsync", fd); };
    ops.fdatasync = [this](int fd) { return Sync("fdatasync", fd); };
    ops.syncfs = [this](int fd) { return Sync("syncfs", fd); };
    ops.rename = [this, real](const char* from, const char* to) {
      log.push_back("rename " + std::string(to));
      return real.rename(from, to);
    };
    ops.unlink = [this, real](const char* path) {
      log.push_back("unlink " + std::string(path));
      return real.unlink(path);
    };
  }
  ~FsRecorder() { ResetFsOps(); }
  FsRecorder(const FsRecorder&) = delete;
  FsRecorder& operator=(const FsRecorder&) = delete;

  // The next sync of kind `op` ("fsync", "fdatasync", "syncfs") on the name `name` fails with
  // `err`; a name ending in '*' stands for every name that starts with what comes before it.
  void FailNext(const std::string& op, const std::string& name, int err) {
    fail_op_ = op;
    fail_name_ = name;
    fail_err_ = err;
  }
  // The log so far, emptied.
  std::vector<std::string> Take() { return std::exchange(log, {}); }

  std::vector<std::string> log;

 private:
  int Sync(const std::string& op, int fd) {
    const std::string& name = names_[fd];
    log.push_back(op + " " + name);
    const bool prefix = fail_name_.ends_with('*');
    if (op == fail_op_ && (prefix ? name.starts_with(fail_name_.substr(0, fail_name_.size() - 1))
                                  : name == fail_name_)) {
      fail_op_.clear();
      errno = fail_err_;
      return -1;
    }
    return 0;
  }
  std::map<int, std::string> names_;
  std::string fail_op_, fail_name_;
  int fail_err_ = 0;
};

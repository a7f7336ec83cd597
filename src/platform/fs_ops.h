// The file-system calls of the file layer and the locks, in one table: the real calls by default,
// replaceable entry by entry by tests (a failing disk, a sync that fails, a crash model that
// records every call and computes what a power cut would leave).
#pragma once
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>

struct FsOps {
  std::function<int(const char* path, int flags, mode_t mode)> open;
  std::function<int(char* path_template, int flags)> mkostemp;
  // One write call: at `offset` (pwrite), or at the descriptor's position when `offset` is
  // negative (write). `path` names the file for a test. The bytes written or -1 with errno.
  std::function<ssize_t(const std::string& path, int fd, const char* data, size_t size,
                        int64_t offset)>
      write;
  // One read call, at `offset` (pread) or at the position when negative (read).
  std::function<ssize_t(int fd, char* buf, size_t size, int64_t offset)> read;
  std::function<int(int fd, off_t length)> ftruncate;
  std::function<int(int fd, mode_t mode)> fchmod;
  std::function<int(int fd)> fsync;
  std::function<int(int fd)> fdatasync;
  std::function<int(int fd)> syncfs;
  std::function<int(int fd)> close;
  std::function<int(const char* from, const char* to)> rename;
  std::function<int(const char* path)> unlink;
  std::function<int(const char* path, struct stat* st)> stat;
  std::function<int(const char* path, struct stat* st)> lstat;
  std::function<int(int fd, struct stat* st)> fstat;
  std::function<DIR*(const char* path)> opendir;
  std::function<dirent*(DIR* dir)> readdir;
  std::function<int(DIR* dir)> closedir;
  // One lock call of the file layer (fcntl with F_OFD_SETLK or F_OFD_SETLKW): a lock taken,
  // waited for or dropped.
  std::function<int(int fd, int cmd, struct flock* fl)> lock;
};

// The calls of the system itself.
FsOps RealFsOps();
// The table every file operation goes through; a test changes entries and puts the real ones
// back with ResetFsOps.
FsOps& Fs();
void ResetFsOps();

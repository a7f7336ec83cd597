// The file-system calls of the file layer and the locks, in one table: the real calls by default,
// replaceable entry by entry by tests (a failing disk, a sync that fails, a crash model that
// records every call and computes what a power cut would leave). Whoever replaced an entry, each
// call passes the guard of the lost game directory (lost_directory.h).
#pragma once
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/vfs.h>

#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

// One entry of the table: the call (assigned like a std::function) behind its guard.
template <typename Sig>
class FsEntry;
template <typename R, typename... A>
class FsEntry<R(A...)> {
 public:
  using Call = std::function<R(A...)>;
  using Guard = R (*)(const Call& call, A... args);
  explicit FsEntry(Guard guard) : guard_(guard) {}
  template <typename F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, FsEntry> && std::is_constructible_v<Call, F>)
  FsEntry& operator=(F&& call) {
    call_ = Call(std::forward<F>(call));
    return *this;
  }
  R operator()(A... args) const { return guard_(call_, args...); }

 private:
  Guard guard_;
  Call call_;
};

// The guards: each refuses a call on a lost game directory and notes the failures that lose it.
namespace fs_guard {
int Open(const std::function<int(const char*, int, mode_t)>&, const char*, int, mode_t);
int Mkostemp(const std::function<int(char*, int)>&, char*, int);
ssize_t Write(const std::function<ssize_t(const std::string&, int, const char*, size_t, int64_t)>&,
              const std::string&, int, const char*, size_t, int64_t);
ssize_t Read(const std::function<ssize_t(int, char*, size_t, int64_t)>&, int, char*, size_t,
             int64_t);
int Truncate(const std::function<int(int, off_t)>&, int, off_t);
int Chmod(const std::function<int(int, mode_t)>&, int, mode_t);
int Sync(const std::function<int(int)>&, int);
int Close(const std::function<int(int)>&, int);
int Rename(const std::function<int(const char*, const char*)>&, const char*, const char*);
int Unlink(const std::function<int(const char*)>&, const char*);
int Stat(const std::function<int(const char*, struct stat*)>&, const char*, struct stat*);
int Fstat(const std::function<int(int, struct stat*)>&, int, struct stat*);
int Fstatfs(const std::function<int(int, struct statfs*)>&, int, struct statfs*);
DIR* Opendir(const std::function<DIR*(const char*)>&, const char*);
dirent* Readdir(const std::function<dirent*(DIR*)>&, DIR*);
int Closedir(const std::function<int(DIR*)>&, DIR*);
int Lock(const std::function<int(int, int, struct flock*)>&, int, int, struct flock*);
}  // namespace fs_guard

struct FsOps {
  FsEntry<int(const char* path, int flags, mode_t mode)> open{fs_guard::Open};
  FsEntry<int(char* path_template, int flags)> mkostemp{fs_guard::Mkostemp};
  // One write call: at `offset` (pwrite), or at the descriptor's position when `offset` is
  // negative (write). `path` names the file for a test. The bytes written or -1 with errno.
  FsEntry<ssize_t(const std::string& path, int fd, const char* data, size_t size, int64_t offset)>
      write{fs_guard::Write};
  // One read call, at `offset` (pread) or at the position when negative (read).
  FsEntry<ssize_t(int fd, char* buf, size_t size, int64_t offset)> read{fs_guard::Read};
  FsEntry<int(int fd, off_t length)> ftruncate{fs_guard::Truncate};
  FsEntry<int(int fd, mode_t mode)> fchmod{fs_guard::Chmod};
  FsEntry<int(int fd)> fsync{fs_guard::Sync};
  FsEntry<int(int fd)> fdatasync{fs_guard::Sync};
  FsEntry<int(int fd)> syncfs{fs_guard::Sync};
  // What file system holds an open name (f_type tells which kind).
  FsEntry<int(int fd, struct statfs* st)> fstatfs{fs_guard::Fstatfs};
  FsEntry<int(int fd)> close{fs_guard::Close};
  FsEntry<int(const char* from, const char* to)> rename{fs_guard::Rename};
  FsEntry<int(const char* path)> unlink{fs_guard::Unlink};
  FsEntry<int(const char* path, struct stat* st)> stat{fs_guard::Stat};
  FsEntry<int(const char* path, struct stat* st)> lstat{fs_guard::Stat};
  FsEntry<int(int fd, struct stat* st)> fstat{fs_guard::Fstat};
  FsEntry<DIR*(const char* path)> opendir{fs_guard::Opendir};
  FsEntry<dirent*(DIR* dir)> readdir{fs_guard::Readdir};
  FsEntry<int(DIR* dir)> closedir{fs_guard::Closedir};
  // One lock call of the file layer (fcntl with F_OFD_SETLK or F_OFD_SETLKW): a lock taken,
  // waited for or dropped.
  FsEntry<int(int fd, int cmd, struct flock* fl)> lock{fs_guard::Lock};
};

// The calls of the system itself.
FsOps RealFsOps();
// The table every file operation goes through; a test changes entries and puts the real ones
// back with ResetFsOps (which also finds a lost game directory again).
FsOps& Fs();
void ResetFsOps();

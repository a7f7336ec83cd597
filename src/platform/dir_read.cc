// The file layer's directory reads: every name or a failure with errno.
#include "platform/dir_read.h"

#include <dirent.h>

#include <cerrno>

#include "platform/fs_ops.h"

int ReadDirectory(const std::string& dir, const std::function<bool(std::string_view)>& take) {
  DIR* d = Fs().opendir(dir.c_str());
  if (d == nullptr) return errno;
  int err = 0;
  for (;;) {
    // readdir tells its end from a failure only by errno.
    errno = 0;
    const dirent* e = Fs().readdir(d);
    if (e == nullptr) {
      err = errno;
      break;
    }
    const std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    if (!take(name)) break;
  }
  Fs().closedir(d);
  return err;
}

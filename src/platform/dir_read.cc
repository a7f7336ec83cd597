// The file layer's directory reads: every name or a failure with errno, through the tests' seam
// when set.
#include "platform/dir_read.h"

#include <cerrno>
#include <memory>
#include <utility>

namespace {
DirectoryReadHook& Hook() {
  static DirectoryReadHook hook;
  return hook;
}
}  // namespace

dirent* RealReadDirectoryEntry(DIR* d) { return readdir(d); }

void SetDirectoryReadHook(DirectoryReadHook hook) { Hook() = std::move(hook); }

int ReadDirectory(const std::string& dir, const std::function<bool(std::string_view)>& take) {
  const std::unique_ptr<DIR, int (*)(DIR*)> d(opendir(dir.c_str()), closedir);
  if (d == nullptr) return errno;
  for (;;) {
    // readdir tells its end from a failure only by errno.
    errno = 0;
    const dirent* e = Hook() ? Hook()(dir, d.get()) : RealReadDirectoryEntry(d.get());
    if (e == nullptr) return errno;
    const std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    if (!take(name)) return 0;
  }
}

// The free space of a file system (statvfs), or what a test says it is.
#include "platform/free_space.h"

#include <sys/statvfs.h>

namespace {
std::function<bool(const std::string&, SpaceFree&)>& Probe() {
  static std::function<bool(const std::string&, SpaceFree&)> probe;
  return probe;
}
}  // namespace

bool FreeSpace(const std::string& path, SpaceFree& out) {
  if (Probe()) return Probe()(path, out);
  struct statvfs st {};
  if (statvfs(path.c_str(), &st) != 0) return false;
  out.free = static_cast<int64_t>(st.f_bavail) * static_cast<int64_t>(st.f_frsize);
  out.total = static_cast<int64_t>(st.f_blocks) * static_cast<int64_t>(st.f_frsize);
  return true;
}

void SetFreeSpaceProbe(std::function<bool(const std::string& path, SpaceFree& out)> probe) {
  Probe() = std::move(probe);
}

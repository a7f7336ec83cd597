// The file layer's writes: all bytes or a failure with errno, through the file-system table.
#include "platform/file_write.h"

#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/fs_ops.h"

ssize_t RealFileWrite(int fd, const char* data, size_t size, int64_t offset) {
  return offset < 0 ? write(fd, data, size) : pwrite(fd, data, size, static_cast<off_t>(offset));
}

void SetFileWriteHook(FileWriteHook hook) {
  if (hook)
    Fs().write = std::move(hook);
  else
    Fs().write = RealFsOps().write;
}

bool FileWriteAll(const std::string& path, int fd, std::string_view data, int64_t offset) {
  size_t done = 0;
  // Empty data makes no write call and succeeds.
  while (done < data.size()) {
    const char* from = data.data() + done;
    const size_t left = data.size() - done;
    // A short write resumes where it stopped: at offset 128 with 100 bytes done, the next call
    // goes to 228.
    const int64_t at = offset < 0 ? -1 : offset + static_cast<int64_t>(done);
    const ssize_t n = Fs().write(path, fd, from, left, at);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Bytes already written stay in the file; cutting an append back is the caller's job.
      return false;
    }
    if (n == 0) {
      // A zero return sets no errno, and retrying it could loop for ever.
      errno = ENOSPC;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

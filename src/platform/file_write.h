// Where the file layer's bytes reach the disk, with the seam through which tests make a write
// fail as a full or failing disk does (in every build, the sanitizer build included).
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// Writes all of `data` to `fd`: at byte `offset` (pwrite), or at the descriptor's position when
// `offset` is negative. False with errno set when a write fails; a write that makes no progress
// counts as a full disk (ENOSPC). `path` only tells a test's hook which file is written.
bool FileWriteAll(const std::string& path, int fd, std::string_view data, int64_t offset);

// One write call as the disk would answer it: the bytes written (possibly fewer than asked) or
// -1 with errno set.
ssize_t RealFileWrite(int fd, const char* data, size_t size, int64_t offset);

// Test seam: the write entry of the file-system table (platform/fs_ops.h). When set, every write
// call of the file layer goes to the hook instead, which may pass it on to RealFileWrite (in
// whole or in part) or fail it. An empty hook puts the real writes back.
using FileWriteHook =
    std::function<ssize_t(const std::string& path, int fd, const char* data, size_t size,
                          int64_t offset)>;
void SetFileWriteHook(FileWriteHook hook);

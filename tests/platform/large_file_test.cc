// A file over 2 GiB (a game log that has grown for years) is found, measured, appended to and
// deleted like any other: 32-bit builds use 64-bit file offsets.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "platform/files.h"
#include "scratch_dir.h"

namespace {

constexpr int64_t kLength = 2200000000;  // past both 2^31 and what a 32-bit off_t holds

TEST(LargeFile, OverTwoGigabytesIsFoundMeasuredAppendedToAndDeleted) {
  ScratchDir dir;
  // Sparse: no disk space is taken by the hole.
  int fd = open("brindlox.log", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, kLength), 0);
  close(fd);

  EXPECT_TRUE(FileExists("BRINDLOX.LOG"));  // found under another spelling too
  EXPECT_EQ(FileLength("brindlox.log"), kLength);
  AppendToFile("brindlox.log", "a line\r\n");
  EXPECT_EQ(FileLength("Brindlox.Log"), kLength + 8);
  EXPECT_EQ(DeleteByPattern(".", "*.log"), 1);
  EXPECT_FALSE(FileExists("brindlox.log"));
}

}  // namespace

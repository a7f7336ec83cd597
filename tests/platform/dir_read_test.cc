// Directory reads that fail — a failing disk, a network share that drops, a name the build cannot
// hold — through the file layer's seam: each is a run-time error with its number, never the end
// of the directory, so that no name is taken for missing and no deletion reported as done.
#include "platform/dir_read.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "platform/directory_read_seam.h"
#include "platform/error_of.h"
#include "platform/files.h"
#include "platform/scratch_dir.h"

namespace {

// A file made under exactly this spelling.
void Touch(const std::string& name) {
  const int fd = creat(name.c_str(), 0666);
  ASSERT_GE(fd, 0) << name;
  close(fd);
}

// A directory whose reads give `entries` entries and then fail with `err`, while in scope.
class FailingDirectory {
 public:
  FailingDirectory(int entries, int err)
      : seam_([this, entries, err](const std::string&, DIR* d) -> dirent* {
          if (given_ == entries) {
            errno = err;
            return nullptr;
          }
          ++given_;
          return DirectoryReadSeam::Real(d);
        }) {}

 private:
  int given_ = 0;
  DirectoryReadSeam seam_;
};

TEST(DirectoryRead, FailureIsARunTimeErrorWhereverTheDirectoryIsRead) {
  const struct {
    const char* what;
    std::function<void()> action;
  } actions[] = {
      {"look-up of a name in no usual spelling", [] { (void)ReadWholeFile("None.Dat"); }},
      {"append that would create", [] { AppendToFile("NEW.LOG", "x"); }},
      {"deletion by pattern", [] { DeleteByPattern(".", "*.msg"); }},
      {"listing's first miss",
       [] {
         DirectoryListing listing;
         AppendToFile("9.MSG", "x", &listing);
       }},
  };
  // Failing at once and part-way through (after "." and ".." and a name or two).
  const struct {
    int entries, err, number;
  } faults[] = {{0, EIO, 57}, {3, EIO, 57}, {2, EOVERFLOW, 75}};
  for (const auto& a : actions) {
    for (const auto& f : faults) {
      SCOPED_TRACE(std::string(a.what) + " after " + std::to_string(f.entries));
      ScratchDir dir;
      for (const char* n : {"1.msg", "2.msg", "3.msg", "x.dat"}) Touch(n);
      const std::vector<std::string> before = Listing();
      FailingDirectory failing(f.entries, f.err);
      EXPECT_EQ(ErrorOf(a.action), f.number);
      EXPECT_EQ(Listing(), before);  // nothing deleted, nothing created
    }
  }
}

TEST(DirectoryRead, AMissingDirectoryHoldsNothing) {
  ScratchDir dir;
  Touch("plain");
  EXPECT_EQ(DeleteByPattern("nodir", "*.*"), 0);
  EXPECT_EQ(DeleteByPattern("plain", "*.*"), 0);  // a file, not a directory
  DirectoryListing listing("nodir");
  EXPECT_EQ(listing.Resolve("A.MSG"), "nodir/a.msg");
  int calls = 0;
  EXPECT_EQ(ReadDirectory("nodir", [&](std::string_view) {
              ++calls;
              return true;
            }),
            ENOENT);
  EXPECT_EQ(calls, 0);
}

}  // namespace

// Counts the complete readings of directories the file layer makes, through its seam, while in
// scope: a test's check that a loop reads a directory once rather than once per name.
#pragma once
#include "platform/dir_read.h"

class DirectoryReadings {
 public:
  DirectoryReadings() {
    SetDirectoryReadHook([this](const std::string&, DIR* d) {
      dirent* e = RealReadDirectoryEntry(d);
      if (e == nullptr) ++count_;
      return e;
    });
  }
  ~DirectoryReadings() { SetDirectoryReadHook(nullptr); }
  DirectoryReadings(const DirectoryReadings&) = delete;
  DirectoryReadings& operator=(const DirectoryReadings&) = delete;
  int count() const { return count_; }

 private:
  int count_ = 0;
};

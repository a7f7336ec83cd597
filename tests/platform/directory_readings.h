// Counts the complete readings of directories the file layer makes, through its seam, while in
// scope: a test's check that a loop reads a directory once rather than once per name.
#pragma once
#include "directory_read_seam.h"

class DirectoryReadings {
 public:
  DirectoryReadings()
      : seam_([this](const std::string&, DIR* d) {
          dirent* e = DirectoryReadSeam::Real(d);
          if (e == nullptr) ++count_;
          return e;
        }) {}
  int count() const { return count_; }

 private:
  int count_ = 0;
  DirectoryReadSeam seam_;
};

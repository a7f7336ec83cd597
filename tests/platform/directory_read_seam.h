// A test's hold on the file layer's directory reads while in scope: every readdir goes to `read`
// with the path of the directory being read, which may pass it on to the real readdir (Real) or
// fail it (nullptr with errno set), as a failing disk or network share does. At its end the
// directory is found again, as by the next run of a program.
#pragma once
#include <dirent.h>

#include <functional>
#include <map>
#include <string>
#include <utility>

#include "platform/fs_ops.h"
#include "platform/lost_directory.h"

class DirectoryReadSeam {
 public:
  using Read = std::function<dirent*(const std::string& dir, DIR* d)>;
  explicit DirectoryReadSeam(Read read)
      : open_(Fs().opendir), readdir_(Fs().readdir), read_(std::move(read)) {
    Fs().opendir = [this](const char* path) {
      DIR* d = open_(path);
      if (d != nullptr) paths_[d] = path;
      return d;
    };
    Fs().readdir = [this](DIR* d) { return read_(paths_[d], d); };
  }
  ~DirectoryReadSeam() {
    Fs().opendir = open_;
    Fs().readdir = readdir_;
    ResetLostDirectory();
  }
  DirectoryReadSeam(const DirectoryReadSeam&) = delete;
  DirectoryReadSeam& operator=(const DirectoryReadSeam&) = delete;
  static dirent* Real(DIR* d) { return readdir(d); }

 private:
  std::function<DIR*(const char*)> open_;
  std::function<dirent*(DIR*)> readdir_;
  Read read_;
  std::map<DIR*, std::string> paths_;
};

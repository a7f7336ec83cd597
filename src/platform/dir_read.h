// Where the file layer reads directories, with the seam through which tests make a directory
// read fail as a failing disk or network share does (in every build, the sanitizer build
// included).
#pragma once
#include <dirent.h>

#include <functional>
#include <string>
#include <string_view>

// Calls `take` with the name of every entry of directory `dir` ("." and ".." left out) until it
// returns false. 0 when the directory was read to its end or `take` stopped; otherwise the errno
// of the opendir or readdir that failed. A readdir that fails is a failure, never the end of the
// directory.
int ReadDirectory(const std::string& dir, const std::function<bool(std::string_view)>& take);

// One readdir as the disk answers it: the next entry, or nullptr at the end (errno left alone)
// or on a failure (errno set).
dirent* RealReadDirectoryEntry(DIR* d);

// Test seam: when set, every readdir of the file layer goes to the hook instead, which may pass
// it on to RealReadDirectoryEntry or fail it (nullptr with errno set). An empty hook puts the
// real reads back.
using DirectoryReadHook = std::function<dirent*(const std::string& dir, DIR* d)>;
void SetDirectoryReadHook(DirectoryReadHook hook);

// Where the file layer reads directories: every name, or a failure with its errno (a failing disk
// or network share), through the file-system table (fs_ops.h) that tests replace.
#pragma once
#include <functional>
#include <string>
#include <string_view>

// Calls `take` with the name of every entry of directory `dir` ("." and ".." left out) until it
// returns false. 0 when the directory was read to its end or `take` stopped; otherwise the errno
// of the opendir or readdir that failed. A readdir that fails is a failure, never the end of the
// directory.
int ReadDirectory(const std::string& dir, const std::function<bool(std::string_view)>& take);

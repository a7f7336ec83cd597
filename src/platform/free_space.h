// The free space of the file system that holds the game directory, with a seam for tests (a full
// disk is never made for real).
#pragma once
#include <cstdint>
#include <functional>
#include <string>

struct SpaceFree {
  int64_t free = 0;   // bytes an unprivileged writer may still use
  int64_t total = 0;  // the file system's size in bytes
};

// The space of the file system holding `path`; false when it cannot be told.
bool FreeSpace(const std::string& path, SpaceFree& out);
// Tests: what FreeSpace reports instead of the file system's figures; nullptr puts them back.
void SetFreeSpaceProbe(std::function<bool(const std::string& path, SpaceFree& out)> probe);

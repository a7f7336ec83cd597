// The run-time error of the system and the value that ends a session.
#pragma once
#include <stdexcept>
#include <string>

// A run-time error: the number of the error-text table (53 file not found, 62 input past end,
// 61 disk full, 11 division by zero, 64 bad file name, 75 path/file access error, ...) and the
// location number the handler that catches it reports.
struct RuntimeError : std::runtime_error {
  int number;
  int location;
  RuntimeError(int number_, int location_ = 0, const std::string& what = "")
      : std::runtime_error(what.empty() ? "run-time error " + std::to_string(number_) : what),
        number(number_), location(location_) {}
};

// Thrown by DoorExit, DoorErrorTrap and the early exits of the programs; main() catches it and
// returns `status`. Tests run whole sessions in-process by catching it.
struct SessionEnd {
  int status = 0;
};

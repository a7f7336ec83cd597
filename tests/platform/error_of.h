// The run-time error number an action raises, 0 when it raises none.
#pragma once
#include <functional>

#include "platform/runtime_error.h"

inline int ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const RuntimeError& e) {
    return e.number;
  }
  return 0;
}

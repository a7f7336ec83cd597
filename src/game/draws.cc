// The random draws of the scrapyard and the stores, with a queue that tests fill.
#include "game/draws.h"

#include <cmath>
#include <deque>

#include "data/values.h"
#include "platform/rnd.h"

namespace {
std::deque<float>& Queue() {
  static std::deque<float> queue;
  return queue;
}
}  // namespace

float DrawRnd() {
  std::deque<float>& q = Queue();
  if (q.empty()) return RND();
  float v = q.front();
  q.pop_front();
  return v;
}

int DrawInt(float scale, float offset) { return IntDraw(DrawRnd(), scale, offset); }

int IntDraw(float rnd, float scale, float offset) {
  float v = rnd * scale + offset;  // SINGLE arithmetic, rounded to a float
  double r = Int(static_cast<double>(v));
  if (scale > 0) {
    // The largest whole number below scale + offset (both floats add exactly in double).
    const double top = std::ceil(static_cast<double>(scale) + static_cast<double>(offset)) - 1;
    if (r > top) r = top;
  }
  return static_cast<int>(r);
}

void QueueDraws(std::initializer_list<float> values) {
  Queue().assign(values.begin(), values.end());
}

void ClearDraws() { Queue().clear(); }

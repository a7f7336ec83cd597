// The random draws of the scrapyard and the stores, with a queue that tests fill.
#include "game/draws.h"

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

int DrawInt(float scale, float offset) {
  float v = DrawRnd() * scale + offset;  // SINGLE arithmetic, rounded to a float
  return static_cast<int>(Int(static_cast<double>(v)));
}

void QueueDraws(std::initializer_list<float> values) {
  Queue().assign(values.begin(), values.end());
}

void ClearDraws() { Queue().clear(); }

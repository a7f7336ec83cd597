// The in-memory channel of tests: scripted caller bytes released by the monotonic clock.
#include <algorithm>

#include "platform/clock.h"
#include "platform/lock.h"
#include "platform/port.h"

bool MemoryPort::Open() {
  open_ = true;
  dropped = false;
  return true;
}

void MemoryPort::Close() {
  open_ = false;
  held = 0;
}

namespace {
// Drops emptied pieces from the front of the script.
template <typename Script>
void DropEmpty(Script& script) {
  while (!script.empty() && script.front().bytes.empty()) script.pop_front();
}
}  // namespace

void MemoryPort::FlushInput() {
  const int64_t now = GetClock().MonotonicMs();
  while (!script_.empty() && script_.front().at_ms <= now) script_.pop_front();
}

bool MemoryPort::CharsWaiting() {
  if (!open_) return false;
  DropEmpty(script_);
  return !script_.empty() && script_.front().at_ms <= GetClock().MonotonicMs();
}

int MemoryPort::GetChar() {
  // A received NUL is no character: it is dropped and the next byte is taken.
  while (CharsWaiting()) {
    const auto ch = static_cast<unsigned char>(script_.front().bytes.front());
    script_.front().bytes.erase(0, 1);
    if (ch != 0) return ch;
  }
  return 0;
}

void MemoryPort::Flush() {
  // As a real channel: nothing goes out while a lock is held.
  if (AnyLockHeld()) {
    ++flushes_under_lock;
    return;
  }
  held = 0;
}

void MemoryPort::Send(std::string_view text) {
  if (!open_ || dropped || CarrierLost()) return;
  sent.append(text);
  held += text.size();
}

bool MemoryPort::CarrierLost() {
  if (!open_) return false;
  if (HangupSignalled()) return true;
  return hangup_at_ >= 0 && GetClock().MonotonicMs() >= hangup_at_;
}

int64_t MemoryPort::NextReadyMs() const {
  // Only future moments count: what is ready now is reported by CharsWaiting/CarrierLost, and a
  // past moment handed to a wait would make it return at once again and again.
  if (!open_) return -1;
  const int64_t now = GetClock().MonotonicMs();
  int64_t next = -1;
  for (const Piece& p : script_) {
    if (!p.bytes.empty() && p.at_ms > now) {
      next = p.at_ms;
      break;
    }
  }
  if (hangup_at_ > now && (next < 0 || hangup_at_ < next)) next = hangup_at_;
  return next;
}

void MemoryPort::Type(std::string_view bytes, int64_t at_ms) {
  // Kept in time order; pieces due at the same moment stay in the order they were typed.
  auto pos = std::upper_bound(script_.begin(), script_.end(), at_ms,
                              [](int64_t t, const Piece& p) { return t < p.at_ms; });
  script_.insert(pos, Piece{at_ms, std::string(bytes)});
}

void MemoryPort::HangUp(int64_t at_ms) { hangup_at_ = at_ms; }

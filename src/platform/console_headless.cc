// The console without a terminal: the model only, keys from a script released by the clock.
#include "platform/clock.h"
#include "platform/console.h"

void HeadlessConsole::Write(std::string_view ansi) {
  raw_written.append(ansi);
  model_.Write(ansi);
}

void HeadlessConsole::PutText(int row, int col, std::string_view text, uint8_t attr) {
  model_.PutText(row, col, text, attr);
}

void HeadlessConsole::SetCursor(int row, int col) { model_.SetCursor(row, col); }

void HeadlessConsole::Clear(uint8_t attr) { model_.Clear(attr); }

bool HeadlessConsole::KeyWaiting() {
  return !keys_.empty() && keys_.front().at_ms <= GetClock().MonotonicMs();
}

int HeadlessConsole::ReadKey() {
  if (!KeyWaiting()) return 0;
  const int code = keys_.front().code;
  keys_.pop_front();
  return code;
}

void HeadlessConsole::FlushKeys() {
  while (KeyWaiting()) keys_.pop_front();
}

int64_t HeadlessConsole::NextReadyMs() const {
  // Only a key still to come is a moment to wake for; a due key is reported by KeyWaiting.
  if (keys_.empty() || keys_.front().at_ms <= GetClock().MonotonicMs()) return -1;
  return keys_.front().at_ms;
}

void HeadlessConsole::WriteLine(std::string_view text) {
  lines_written.append(text);
  lines_written.push_back('\n');
}

bool HeadlessConsole::ReadLine(std::string& out, int max_len) {
  // Waits (on the clock) for scripted keys up to Enter; false when the script runs out first.
  out.clear();
  while (!keys_.empty()) {
    const Key key = keys_.front();
    if (key.at_ms > GetClock().MonotonicMs()) GetClock().WaitFds({}, key.at_ms);
    keys_.pop_front();
    if (key.code == pckey::kEnter) return true;
    if (key.code == pckey::kBackspace || key.code == 127) {
      if (!out.empty()) out.pop_back();
    } else if (key.code >= 32 && key.code <= 255 &&
               static_cast<int>(out.size()) < max_len) {
      out.push_back(static_cast<char>(key.code));
    }
  }
  return false;
}

void HeadlessConsole::PressKey(int code, int64_t at_ms) {
  // Kept in time order; keys due at the same moment stay in the order they were pressed.
  auto pos = keys_.end();
  while (pos != keys_.begin() && std::prev(pos)->at_ms > at_ms) --pos;
  keys_.insert(pos, Key{at_ms, code});
}

void HeadlessConsole::TypeText(std::string_view text, int64_t at_ms) {
  for (char c : text) {
    const int code = (c == '\n' || c == '\r') ? pckey::kEnter : static_cast<unsigned char>(c);
    PressKey(code, at_ms);
  }
}

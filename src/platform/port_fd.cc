// What the descriptor-based channels share: polled reads, output gathered until a flush and
// written whole, carrier from the line.
#include "platform/port_fd.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/clock.h"
#include "platform/lock.h"
#include "platform/tty_modes.h"

namespace {
constexpr size_t kReadChunk = 4096;
constexpr int kSendWaitMs = 1000;  // how long one wait for room to send lasts before a re-check
// Answers held back while a write waits for room: a client flooding requests without reading
// loses the newest answers beyond this, never the door's memory.
constexpr size_t kMaxHeldAnswers = 3 * 4096;
// Output held back beyond this is written at once: a long screen goes out in pieces of this size.
constexpr size_t kMaxHeldOutput = 8192;

std::function<void(int64_t)>& SendWaitCheck() {
  static std::function<void(int64_t)> check;
  return check;
}
}  // namespace

void SetSendWaitCheck(std::function<void(int64_t stalled_ms)> check) {
  SendWaitCheck() = std::move(check);
}

void FdPort::Attach(int in_fd, int out_fd, bool telnet) {
  in_fd_ = in_fd;
  out_fd_ = out_fd;
  telnet_ = telnet;
  in_.clear();
  pos_ = 0;
  in_eof_ = out_dead_ = dropped_ = false;
  open_ = true;
  // Writes never block: a full line is waited on in poll, where the session's checks go on. The
  // descriptor's own flags come back with Detach.
  out_flags_ = fcntl(out_fd_, F_GETFL);
  if (out_flags_ >= 0 && (out_flags_ & O_NONBLOCK) == 0)
    fcntl(out_fd_, F_SETFL, out_flags_ | O_NONBLOCK);
  if (telnet_ && !offered_) {
    // The door's first write: what it asks of the client, never waiting for the answers.
    offered_ = true;
    answers_ = filter_.Opening();
    SendAnswers();
  }
}

void FdPort::AttachRaw(int in_fd, int out_fd, bool telnet,
                       const std::function<void(termios&)>& adjust) {
  termios t{};
  if (isatty(in_fd) && tcgetattr(in_fd, &t) == 0) {
    MakeRawModes(t);
    if (adjust) adjust(t);
    tty_slot_ = SetTtyModes(in_fd, t);
  }
  Attach(in_fd, out_fd, telnet);
}

void FdPort::DetachRestore() {
  RestoreTtyModes(tty_slot_);
  tty_slot_ = -1;
  Detach();
}

void FdPort::Detach() {
  Flush();
  if (out_flags_ >= 0 && (out_flags_ & O_NONBLOCK) == 0) fcntl(out_fd_, F_SETFL, out_flags_);
  out_flags_ = -1;
  open_ = false;
  out_.clear();
  in_.clear();
  pos_ = 0;
}

void FdPort::Fill() {
  if (!open_ || in_eof_) return;
  pollfd p{in_fd_, POLLIN, 0};
  if (poll(&p, 1, 0) <= 0) return;
  if ((p.revents & POLLIN) == 0) {
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) in_eof_ = true;
    return;
  }
  char buf[kReadChunk];
  const ssize_t n = read(in_fd_, buf, sizeof buf);
  if (n > 0) {
    if (pos_ == in_.size()) {
      in_.clear();
      pos_ = 0;
    }
    if (telnet_) {
      filter_.Feed(std::string_view(buf, static_cast<size_t>(n)), in_, answers_);
      if (answers_.size() > kMaxHeldAnswers) answers_.resize(kMaxHeldAnswers);
      if (!writing_) SendAnswers();
    } else {
      in_.append(buf, static_cast<size_t>(n));
    }
  } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
    in_eof_ = true;  // end of file, EIO of a hung-up tty, ECONNRESET ...
  }
}

void FdPort::FlushInput() {
  in_.clear();
  pos_ = 0;
  // Reads away what has arrived already (a bounded number of chunks: line noise cannot hold us).
  for (int i = 0; i < 64 && open_ && !in_eof_; ++i) {
    Fill();
    if (Buffered() == 0) break;
    in_.clear();
    pos_ = 0;
  }
}

bool FdPort::CharsWaiting() {
  if (!open_) return false;
  // Telnet commands may fill a read without giving a data byte; a few more reads are allowed.
  for (int i = 0; i < 4 && Buffered() == 0 && !in_eof_; ++i) {
    const size_t before = in_.size();
    Fill();
    if (in_.size() == before) break;
  }
  return Buffered() > 0;
}

int FdPort::GetChar() {
  while (CharsWaiting()) {
    const auto c = static_cast<unsigned char>(in_[pos_++]);
    if (c != 0) return c;  // a received NUL is no character
  }
  return 0;
}

void FdPort::Send(std::string_view text) {
  if (!open_ || dropped_ || CarrierLost()) return;
  if (telnet_) {
    // Answers still waiting go first: they were due before this text.
    out_ += answers_;
    answers_.clear();
    out_ += TelnetEscape(text);
  } else {
    out_ += text;
  }
  if (out_.size() >= kMaxHeldOutput) Flush();
}

void FdPort::Flush() {
  // Under a lock nothing is written: a caller who reads nothing must not hold up the other nodes.
  if (out_.empty() || writing_ || AnyLockHeld()) return;
  std::string data;
  data.swap(out_);
  if (open_ && !out_dead_) Write(data);
}

void FdPort::DropOutput() {
  dropped_ = true;
  out_.clear();
  answers_.clear();
}

void FdPort::SendAnswers() {
  if (answers_.empty() || !open_ || out_dead_ || dropped_) return;
  // Behind what the door has sent already, and at once: the client may be waiting for them.
  out_ += answers_;
  answers_.clear();
  Flush();
}

void FdPort::Write(std::string_view data) {
  writing_ = true;
  struct Done {
    bool& writing;
    ~Done() { writing = false; }
  } done{writing_};  // also when the wait's check ends the session
  size_t off = 0;
  int64_t moved = GetClock().MonotonicMs();  // when the caller last took a byte
  while (off < data.size() && !dropped_) {
    const ssize_t n = write(out_fd_, data.data() + off, data.size() - off);
    if (n > 0) {
      off += static_cast<size_t>(n);
      moved = GetClock().MonotonicMs();
      continue;
    }
    if (n < 0 && errno == EINTR) {
      if (!HangupSignalled()) continue;
      if (SendWaitCheck()) SendWaitCheck()(GetClock().MonotonicMs() - moved);
      break;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // The line is full (flow control, or a caller who reads nothing): wait for room, a signal
      // or a second, giving up when the caller is gone; the session's checks run meanwhile.
      std::vector<int> wake;
      if (HangupWaitFd() >= 0) wake.push_back(HangupWaitFd());
      GetClock().WaitWritable(out_fd_, wake, GetClock().MonotonicMs() + kSendWaitMs);
      pollfd p{out_fd_, POLLOUT, 0};
      if (poll(&p, 1, 0) > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL))) out_dead_ = true;
      // The check sees a caller who is gone too, and ends the session at once.
      const bool lost = CarrierLost();
      if (SendWaitCheck()) SendWaitCheck()(GetClock().MonotonicMs() - moved);
      if (lost) break;
      continue;
    }
    out_dead_ = true;  // EPIPE, EIO, ECONNRESET: the caller is gone
    break;
  }
}

bool FdPort::CarrierLost() {
  if (!open_) return false;
  if (HangupSignalled() || out_dead_ || LineDropped()) return true;
  if (Buffered() == 0) Fill();
  // What the caller typed before going is still handed out; then the carrier is gone.
  return in_eof_ && Buffered() == 0;
}

// The caller's character-set filter in front of any channel: what the door sends and what the
// caller types pass the character-set core; the channel beneath never knows.
#include <memory>

#include "platform/caller_charset.h"
#include "platform/port.h"

namespace {
// At most this many received bytes are looked at in one call: line noise cannot hold the door.
constexpr int kMaxPull = 4096;

class CharsetPort : public Port {
 public:
  CharsetPort(Port& inner, std::unique_ptr<Port> owned, CallerCharset charset)
      : inner_(inner), owned_(std::move(owned)), charset_(charset) {}

  bool Open() override { return inner_.Open(); }
  void Close() override { inner_.Close(); }
  bool IsOpen() const override { return inner_.IsOpen(); }
  void FlushInput() override {
    held_ = 0;
    filter_.Reset();
    inner_.FlushInput();
  }
  bool CharsWaiting() override {
    if (!Utf8()) return held_ != 0 || inner_.CharsWaiting();
    Pull();
    return held_ != 0;
  }
  int GetChar() override {
    if (held_ == 0 && !Utf8()) return inner_.GetChar();
    Pull();
    const int c = held_;
    held_ = 0;
    return c;
  }
  void Send(std::string_view text) override {
    if (Utf8()) inner_.Send(Cp437ToCallerUtf8(text));
    else inner_.Send(text);
  }
  void Flush() override { inner_.Flush(); }
  void DropOutput() override { inner_.DropOutput(); }
  bool CarrierLost() override {
    // A byte already taken from the channel is still handed out first, as the channels do.
    if (held_ != 0 && !HangupSignalled()) return false;
    return inner_.CarrierLost();
  }
  int WaitFd() const override { return inner_.WaitFd(); }
  int64_t NextReadyMs() const override { return inner_.NextReadyMs(); }
  CallerCharset Charset() const override { return charset_; }
  void SetCharset(CallerCharset charset) override {
    charset_ = charset;
    filter_.Reset();
  }

 private:
  bool Utf8() const { return charset_ == CallerCharset::kUtf8; }
  // Takes received bytes through the filter until one comes out (held) or none is left.
  void Pull() {
    std::string out;
    for (int i = 0; i < kMaxPull && held_ == 0; ++i) {
      const int c = inner_.GetChar();
      if (c == 0) return;
      out.clear();
      filter_.Feed(std::string(1, static_cast<char>(c)), out);
      if (!out.empty()) held_ = static_cast<unsigned char>(out[0]);
    }
  }

  Port& inner_;
  std::unique_ptr<Port> owned_;
  CallerCharset charset_;
  Utf8InputFilter filter_;
  int held_ = 0;  // a byte taken from the channel and not handed out yet (0: none)
};
}  // namespace

std::unique_ptr<Port> WithCallerCharset(std::unique_ptr<Port> inner, CallerCharset charset) {
  Port& ref = *inner;
  return std::make_unique<CharsetPort>(ref, std::move(inner), charset);
}

std::unique_ptr<Port> WithCallerCharset(Port& inner, CallerCharset charset) {
  return std::make_unique<CharsetPort>(inner, nullptr, charset);
}

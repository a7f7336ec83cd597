// What the descriptor-based channels share: polled reads, output gathered until a flush and
// written whole, carrier from the line.
#pragma once
#include <termios.h>

#include <functional>
#include <string>
#include <string_view>

#include "platform/port.h"
#include "platform/telnet.h"

class FdPort : public Port {
 public:
  bool IsOpen() const override { return open_; }
  void FlushInput() override;
  bool CharsWaiting() override;
  int GetChar() override;
  void Send(std::string_view text) override;
  void Flush() override;
  void DropOutput() override;
  bool CarrierLost() override;
  int WaitFd() const override { return open_ ? in_fd_ : -1; }

 protected:
  // Starts using the descriptors (already opened and set up by the channel).
  void Attach(int in_fd, int out_fd, bool telnet);
  void Detach();  // writes what is held back first
  // The same, with a terminal among the descriptors put into raw mode (no echo, no output
  // processing; `adjust` may change the modes further) until DetachRestore gives back its own.
  void AttachRaw(int in_fd, int out_fd, bool telnet,
                 const std::function<void(termios&)>& adjust = nullptr);
  void DetachRestore();
  // A channel with modem lines reports the carrier-detect line here.
  virtual bool LineDropped() { return false; }

 private:
  void Fill();
  void Write(std::string_view data);
  void SendAnswers();
  size_t Buffered() const { return in_.size() - pos_; }
  int in_fd_ = -1, out_fd_ = -1;
  bool open_ = false;
  bool in_eof_ = false;    // end of file, hang-up or a read error: nothing more will come
  bool out_dead_ = false;  // a write failed for good (EPIPE, EIO, reset)
  bool dropped_ = false;   // DropOutput: the session ends and nothing more is written
  int out_flags_ = -1;     // the output descriptor's flags before Attach made it non-blocking
  bool telnet_ = false;
  int tty_slot_ = -1;      // the saved modes of a terminal taken raw
  // Telnet: the filter keeps its option states across a close and a new open, and the opening
  // offers go out once, with the first open. Answers found while a write is under way wait in
  // `answers_` for the next write, so they never land inside another write's bytes.
  TelnetFilter filter_;
  bool offered_ = false;
  bool writing_ = false;
  std::string answers_;
  std::string out_;  // sent and not yet written: a screen goes out in few packets, not one a print
  std::string in_;
  size_t pos_ = 0;
};

// The caller's channel: the serial-port operations the door relies on, over the channels Linux
// offers (standard input/output, a serial device, an inherited descriptor with optional telnet
// handling, none, memory).
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

// The caller's character set. Output of CP437 goes out as it is, or with every byte 128-255 as
// the UTF-8 form of its glyph; under kAuto (until the terminal detection chooses) as it is.
enum class CallerCharset { kCp437, kUtf8, kAuto };

class Port {
 public:
  virtual ~Port() = default;
  // Opens the channel. A tty is put into raw, no-echo mode (restored by Close and at exit);
  // the speed the BBS set is left alone. Returns false when the channel cannot be opened.
  virtual bool Open() = 0;
  // Releases the channel and restores its modes. Sending after Close has no effect.
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  virtual void FlushInput() = 0;       // discards every received byte not yet taken
  virtual bool CharsWaiting() = 0;     // true when a received byte is waiting (reads what is there)
  virtual int GetChar() = 0;           // next received byte (1-255), 0 when none is waiting
  virtual void Send(std::string_view text) = 0;  // all bytes in order; stops on carrier loss
  // Writes what Send has held back. A channel may gather sends (a TCP socket without Nagle's
  // algorithm makes each write a packet); the door flushes before every wait and delay, and
  // Close flushes too.
  // Nothing is written while this process holds a lock between nodes (a caller who reads
  // nothing must never keep another node waiting): the output stays held until a flush with no
  // lock held.
  virtual void Flush() {}
  // The session is ending while the caller takes no output: what is held and everything sent
  // from now on is dropped, so that no write waits for the caller again. The carrier is not
  // touched.
  virtual void DropOutput() {}
  // True when the caller is gone: DCD dropped, end of file, hang-up, reset, EPIPE or SIGHUP.
  // False when the port was never opened.
  virtual bool CarrierLost() = 0;
  // Descriptor to wait on for input (-1 when none).
  virtual int WaitFd() const { return -1; }
  // Monotonic millisecond at which scripted input becomes available (memory port); -1 = never.
  virtual int64_t NextReadyMs() const { return -1; }
  // The caller's character set; a channel without the character-set filter is CP437.
  virtual CallerCharset Charset() const { return CallerCharset::kCp437; }
  virtual void SetCharset(CallerCharset) {}
};

// How the sysop chose the caller's channel.
struct PortChoice {
  enum class Kind { kNone, kStdio, kDevice, kDescriptor, kMemory } kind = Kind::kNone;
  std::string device;     // kDevice: /dev/ttyS0 ...
  int fd = -1;            // kDescriptor
  bool telnet = false;    // kDescriptor: negotiate, strip IAC sequences, double 0xFF on output
  CallerCharset charset = CallerCharset::kAuto;
  std::string error;      // set (kind kNone) when the setting could not be understood
};

// Reads the channel from the environment (BRINDLOX_PORT: "stdio", "none", "/dev/...", "fd:N",
// "telnet:N"; stdio when unset or empty) and the caller's character set (BRINDLOX_CHARSET:
// "cp437", "utf8", "auto"; auto when unset or empty). See docs/channel.md.
PortChoice PortChoiceFromEnvironment();
// The channel chosen, behind the caller's character-set filter.
std::unique_ptr<Port> MakePort(const PortChoice& choice);
// Puts the character-set filter in front of a channel (MakePort does; tests with their own).
std::unique_ptr<Port> WithCallerCharset(std::unique_ptr<Port> inner, CallerCharset charset);
// The same over a channel the caller keeps owning.
std::unique_ptr<Port> WithCallerCharset(Port& inner, CallerCharset charset);

// While a write to the caller waits for room, `check` runs about once a second with the
// milliseconds for which the caller has taken none of the output; it may end the session (by
// throwing). The write also ends when the carrier is lost or a hang-up or stop signal is noted.
void SetSendWaitCheck(std::function<void(int64_t stalled_ms)> check);

// Set by the SIGHUP handler; every channel reports carrier lost once it is set. Also makes
// SIGPIPE harmless (a write to a vanished caller fails with EPIPE instead).
void InstallHangupSignal();
// SIGTERM, SIGINT and SIGQUIT sent from outside (a host's shutdown, systemd stopping the BBS)
// are noted like SIGHUP: every channel reports carrier lost and the door ends the session at its
// next check, saving the player and writing the drop file back. With `callerLineNoise` (BBS
// play) SIGINT and SIGQUIT that a terminal raises for typed bytes, and SIGTSTP, are ignored:
// they are the caller's line before the door has it in raw mode.
void InstallStopSignals(bool callerLineNoise = false);
// While the sysop's shell runs, SIGINT and SIGQUIT typed at the terminal are the shell's.
void IgnoreKeyboardSignals(bool ignore);
bool HangupSignalled();
void ClearHangupSignal();  // tests
// Readable once SIGHUP (or a stop signal) came (-1 before InstallHangupSignal): the wait polls it with the port.
int HangupWaitFd();

// The in-memory channel of tests: a script of caller bytes, each available from a monotonic time
// on, and everything the door sent.
class MemoryPort : public Port {
 public:
  bool Open() override;
  void Close() override;
  bool IsOpen() const override { return open_; }
  void FlushInput() override;
  bool CharsWaiting() override;
  int GetChar() override;
  void Send(std::string_view text) override;
  void Flush() override;
  void DropOutput() override { dropped = true; }
  bool CarrierLost() override;
  int64_t NextReadyMs() const override;

  // Test side.
  void Type(std::string_view bytes, int64_t at_ms = 0);  // bytes the caller sends from at_ms on
  void HangUp(int64_t at_ms = 0);                          // carrier drops at at_ms
  std::string sent;                                        // everything Send delivered
  size_t held = 0;  // bytes of `sent` since the last Flush or Close: a real channel may hold them
  int flushes_under_lock = 0;  // flushes asked for while a lock was held (they write nothing)
  bool dropped = false;        // DropOutput was called: Send delivers nothing more
  void ClearSent() { sent.clear(); }
 private:
  struct Piece { int64_t at_ms; std::string bytes; };
  std::deque<Piece> script_;
  int64_t hangup_at_ = -1;
  bool open_ = false;
};

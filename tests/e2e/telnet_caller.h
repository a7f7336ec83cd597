// A caller's terminal on a TCP connection to the door: what it receives goes to a screen model,
// telnet commands are taken out of the stream and never answered, and cursor queries are answered
// from the model's own cursor (so the UTF-8 probe's two bytes move a CP437 terminal two columns).
#pragma once
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <string_view>

namespace e2e {

// `Screen` has Write(std::string_view), CursorRow() and CursorCol().
template <class Screen>
class TelnetCaller {
 public:
  // Takes over a connected socket.
  explicit TelnetCaller(int fd) : fd_(fd) {}
  // Connects to a door listening on the loopback at `port` (Connected() tells).
  static TelnetCaller ToPort(int port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      close(fd);
      fd = -1;
    }
    return TelnetCaller(fd);
  }
  TelnetCaller(TelnetCaller&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  TelnetCaller(const TelnetCaller&) = delete;
  TelnetCaller& operator=(const TelnetCaller&) = delete;
  ~TelnetCaller() { HangUp(); }

  bool Connected() const { return fd_ >= 0; }
  void HangUp() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  // Reads until `text` has come since the last text waited for.
  bool WaitFor(const std::string& text, int seconds = 20) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (data.find(text, seen_) == std::string::npos) {
      if (std::chrono::steady_clock::now() > end || !ReadSome()) return false;
    }
    seen_ = data.find(text, seen_) + text.size();
    return true;
  }
  // Takes in what comes within `ms` more.
  void Settle(int ms = 300) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end && ReadSome()) {
    }
  }
  void Send(const std::string& keys) {
    ASSERT_EQ(write(fd_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  Screen screen;
  std::string data;  // everything received, telnet commands taken out

 private:
  bool ReadSome() {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, 200) < 0) return false;
    if (p.revents == 0) return true;
    char buf[4096];
    const ssize_t n = read(fd_, buf, sizeof buf);
    if (n <= 0) return false;
    for (ssize_t i = 0; i < n; ++i) Strip(static_cast<unsigned char>(buf[i]));
    return true;
  }
  // Telnet commands out of the server's data: IAC IAC is a 255, IAC WILL/WONT/DO/DONT take an
  // option byte, IAC SB runs to IAC SE, any other command is two bytes.
  void Strip(unsigned char c) {
    switch (iac_) {
      case 0:
        if (c == 255) iac_ = 1;
        else Take(static_cast<char>(c));
        return;
      case 1:
        iac_ = c == 255 ? (Take(static_cast<char>(c)), 0) : c >= 251 ? 2 : c == 250 ? 3 : 0;
        return;
      case 2: iac_ = 0; return;
      case 3: iac_ = c == 255 ? 4 : 3; return;
      default: iac_ = c == 240 ? 0 : 3; return;
    }
  }
  void Take(char c) {
    data.push_back(c);
    screen.Write(std::string_view(&c, 1));
    if (data.size() >= 4 && data.compare(data.size() - 4, 4, "\x1b[6n") == 0)
      Send("\x1b[" + std::to_string(screen.CursorRow()) + ";" +
           std::to_string(screen.CursorCol()) + "R");
  }
  int fd_ = -1;
  size_t seen_ = 0;
  int iac_ = 0;  // where the stream stands in a telnet command
};

// From the title, a new player signs up as `alias` and takes the stats rolled; it ends with the
// main menu drawn (the cursor put at its prompt) and settled. Call it in ASSERT_NO_FATAL_FAILURE.
template <class Screen>
void SignUpFromTitle(TelnetCaller<Screen>& caller, const std::string& alias) {
  caller.Send("\r");
  ASSERT_TRUE(caller.WaitFor("alias name")) << caller.data;
  caller.Send(alias + "\r");
  ASSERT_TRUE(caller.WaitFor("Continue")) << caller.data;
  caller.Send("\r");
  ASSERT_TRUE(caller.WaitFor("Happy with your stats")) << caller.data;
  caller.Send("y");
  ASSERT_TRUE(caller.WaitFor("\x1b[20;55f")) << caller.data;
  caller.Settle();
}

}  // namespace e2e

// Helpers of the end-to-end tests: files read and written whole, fresh temporary directories, the
// demo game directory, programs run with their output captured, and a program run on a pty.
#pragma once
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace e2e {

namespace fs = std::filesystem;

inline const std::string kSource = BRINDLOX_SOURCE_DIR;
inline const std::string kBuild = BRINDLOX_BINARY_DIR;

// The whole file ("" when it cannot be read).
inline std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const fs::path& path, const std::string& data) {
  std::ofstream(path, std::ios::binary) << data;
}

// A fresh directory under the system's temporary folder whose name starts with `prefix`
// (empty when none could be made).
// A text as one shell word, in single quotes.
inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs a shell command and returns what it printed on standard output.
inline std::string Shell(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

inline fs::path MakeTempDir(const std::string& prefix) {
  std::string tmpl = (fs::temp_directory_path() / (prefix + ".XXXXXX")).string();
  if (mkdtemp(tmpl.data()) == nullptr) return {};
  return tmpl;
}

// Builds the demo game directory `game` as `make play` does; true when its score file is there.
inline bool MakeDemoGame(const fs::path& game) {
  const std::string cmd = "sh '" + kSource + "/tools/make_demo.sh' '" + kBuild + "' '" +
                          game.string() + "' >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0 && fs::exists(game / "brindlox.dat");
}

// Runs a shell command in the current directory with its output in out.txt and its errors in
// err.txt; returns its exit status (-1 when it did not exit).
inline int RunCaptured(const std::string& cmd) {
  const int rc = std::system((cmd + " >out.txt 2>err.txt").c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// Each test in a fresh temporary directory that is also the current directory.
class InTempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = MakeTempDir("brindlox_tools");
    ASSERT_FALSE(dir_.empty());
    old_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(old_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fs::path dir_, old_;
};

// One run of a program of the build (or, given with a '/', any program) on a pty of 80 x 25,
// started in `dir` with the caller on its standard input/output (no BRINDLOX_PORT) and TERM set
// to `term`.
class PtyRun {
 public:
  PtyRun(const fs::path& dir, const std::vector<std::string>& args, const char* term = "xterm",
         const std::string& program = "brindlox") {
    const std::string binary =
        program.find('/') == std::string::npos ? kBuild + "/" + program : program;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    struct winsize ws {};
    ws.ws_row = 25;
    ws.ws_col = 80;
    pid_ = forkpty(&master_, nullptr, nullptr, &ws);
    if (pid_ == 0) {
      if (chdir(dir.c_str()) != 0) _exit(126);
      unsetenv("BRINDLOX_PORT");
      setenv("TERM", term, 1);
      // Standard error is the caller's pty here: a line for the sysop's log outside a game
      // directory goes to the system log, which in a test is a socket of the test or nowhere.
      setenv("BRINDLOX_SYSLOG", "/nonexistent/brindlox-test-syslog", 0);
      execv(binary.c_str(), argv.data());
      _exit(127);
    }
  }
  ~PtyRun() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    CloseMaster();
  }
  PtyRun(const PtyRun&) = delete;
  PtyRun& operator=(const PtyRun&) = delete;

  // Reads until `text` has appeared since the last text waited for (or since `output` was
  // cleared), or `seconds` have passed.
  bool WaitFor(const std::string& text, int seconds = 15) {
    if (seen_ > output.size()) seen_ = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (output.find(text, seen_) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !ReadSome(static_cast<int>(left.count()))) return false;
    }
    seen_ = output.find(text, seen_) + text.size();
    return true;
  }
  void Send(const std::string& keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  // The start-up's terminal detection: the caller's terminal answers the position query, then
  // the UTF-8 probe as a CP437 terminal does (the probe's two bytes move it two columns).
  void AnswerDetection() {
    ASSERT_TRUE(WaitFor("\x1b[6n")) << output;
    Send("\x1b[1;1R");
    ASSERT_TRUE(WaitFor("\x1b[1;1H\xc3\xa2\x1b[6n")) << output;
    Send("\x1b[1;3R");
  }
  // The caller's side of the line closed, as a host does when the caller is gone.
  void CloseMaster() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }
  void Signal(int sig) { kill(pid_, sig); }
  // Whether the line is back in its usual cooked mode with echo.
  bool LineIsCooked() {
    struct termios t {};
    if (tcgetattr(master_, &t) != 0) return false;
    return (t.c_lflag & ICANON) && (t.c_lflag & ECHO);
  }
  // Reads what is left and returns the exit status (-1 on a time-out or a death by signal).
  int Wait(int seconds = 20) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        while (master_ >= 0 && ReadSome(100)) {
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      if (master_ < 0 || !ReadSome(100)) usleep(20000);
    }
    return -1;
  }

  std::string output;

 private:
  bool ReadSome(int timeout_ms) {
    struct pollfd p {master_, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return false;
    char buf[4096];
    const ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) return false;
    output.append(buf, static_cast<size_t>(n));
    return true;
  }
  int master_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  size_t seen_ = 0;
};

}  // namespace e2e

// The real brindlox program on a pseudo-terminal: the usage text, the offline repair, and local
// play up to the loading screen (the logon prompts and the node check on the way).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kBinary = std::string(BRINDLOX_BINARY_DIR) + "/brindlox";

// One run of the program on a pty of 80 x 25 in its own game directory.
class PtyRun {
 public:
  PtyRun(const fs::path& dir, const std::vector<std::string>& args) {
    struct winsize ws {};
    ws.ws_row = 25;
    ws.ws_col = 80;
    pid_ = forkpty(&master_, nullptr, nullptr, &ws);
    if (pid_ == 0) {
      if (chdir(dir.c_str()) != 0) _exit(126);
      unsetenv("BRINDLOX_PORT");
      setenv("TERM", "xterm", 1);
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>("brindlox"));
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(kBinary.c_str(), argv.data());
      _exit(127);
    }
  }
  ~PtyRun() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }

  // Reads until `text` has appeared in the output or `seconds` have passed.
  bool WaitFor(const std::string& text, int seconds = 10) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (output.find(text) == std::string::npos) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !ReadSome(static_cast<int>(left.count()))) break;
    }
    return output.find(text) != std::string::npos;
  }
  void Send(const std::string& keys) { ASSERT_EQ(write(master_, keys.data(), keys.size()),
                                                 static_cast<ssize_t>(keys.size())); }
  // Reads to the end of the output and returns the exit status (-1 on a time-out).
  int Wait(int seconds = 20) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        while (ReadSome(100)) {
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      ReadSome(100);
    }
    return -1;
  }

  std::string output;

 private:
  bool ReadSome(int timeout_ms) {
    struct pollfd p {master_, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return false;
    char buf[4096];
    ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) return false;
    output.append(buf, static_cast<size_t>(n));
    return true;
  }
  int master_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
};

class BrindloxE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(kBinary)) << "build the brindlox target first";
    std::string tmpl = (fs::temp_directory_path() / "brindlox_e2e.XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  void Write(const std::string& name, const std::string& data) {
    std::ofstream(dir_ / name, std::ios::binary) << data;
  }
  std::string Read(const std::string& name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // A player record of 1711 bytes whose Node field (at 1536) holds `node`.
  static std::string Record(const std::string& node) {
    std::string r(1711, ' ');
    r.replace(0, 7, "SOMEONE");
    r.replace(1536, 3, node);
    return r;
  }
  fs::path dir_;
};

TEST_F(BrindloxE2E, NoArgumentsPrintsTheUsageLines) {
  PtyRun run(dir_, {});
  EXPECT_EQ(run.Wait(), 0);
  EXPECT_NE(run.output.find("OFFLINE= Remove lost players from nodes."), std::string::npos);
  EXPECT_NE(run.output.find("LOCAL= Play the door locally."), std::string::npos);
  EXPECT_NE(run.output.find("*.CFG= Play the door on a BBS."), std::string::npos);
  EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(BrindloxE2E, OfflineRepairsThePlayerFile) {
  Write("brindlox.ply", Record("3  ") + Record("999") + "tail");
  PtyRun run(dir_, {"offline"});
  EXPECT_EQ(run.Wait(), 0);
  EXPECT_NE(run.output.find("Removing all players from ONLINE to OFFLINE."), std::string::npos);
  EXPECT_EQ(Read("brindlox.ply"), Record("999") + Record("999") + "tail");
}

TEST_F(BrindloxE2E, LocalPlayLogsOnRefusesANodeInUseAndShowsTheLoadingScreen) {
  Write("brindlox.ply", Record("4  "));
  PtyRun run(dir_, {"LOCAL"});
  ASSERT_TRUE(run.WaitFor("Logon Name (Real Name): ")) << run.output;
  run.Send("Pat Tester\r");
  ASSERT_TRUE(run.WaitFor("Node Number: "));
  run.Send("4\r");
  ASSERT_TRUE(run.WaitFor("Somebody is currently logged on that node!")) << run.output;
  run.output.clear();
  ASSERT_TRUE(run.WaitFor("Logon Name (Real Name): "));
  run.Send("Pat Tester\r");
  ASSERT_TRUE(run.WaitFor("Node Number: "));
  run.Send("2\r");
  ASSERT_TRUE(run.WaitFor("Loading.....")) << run.output;
  EXPECT_TRUE(run.WaitFor("Please Wait"));
  // Without sysop.cfg the start-up then ends in the error trap, which logs and ends cleanly.
  EXPECT_NE(run.Wait(30), -1);
  EXPECT_EQ(Read("kelvane.err").rfind("Kelvane: ERROR #  53  in Line", 0), 0u) << Read("kelvane.err");
  EXPECT_EQ(Read("version.txt"), "1.00\r\n");
}

}  // namespace

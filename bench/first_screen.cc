// Prints how long the real brindlox takes from its start to the title screen for a terminal that
// answers every query at once, on a start that runs no maintenance: on a raw telnet socket (a
// TCP connection over the loopback, as a host accepts it) with a UTF-8 terminal (negotiation and
// probe included) and on a pty with a CP437 terminal.
// Usage: first_screen GAME_DIR [runs]   (GAME_DIR made by tools/make_demo.sh; default 10 runs;
// FIRST_SCREEN_DEBUG=1 shows what a start that missed the title received)
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench_door.h"
#include "../tests/platform/loopback_connection.h"

namespace {

std::string g_binary;  // the brindlox beside this program

// A DOOR.SYS for caller `name`: 60 minutes, colour, node 1.
void WriteDropFile(const std::string& game, const std::string& name) {
  const char* lines[] = {
      "COM0:", "38400", "8", "1", "38400", "Y", "N", "N", "N", name.c_str(), "Springfield, OR",
      "555-123-4567", "555-123-4567", "PASSWORD", "50", "17", "03/14/24", "3600", "60", "GR",
      "24", "Y", "", "", "12/31/99", "7", "Z", "3", "12", "0", "9999", "01/01/80",
      "/sbbs/data/", "/sbbs/data/", "Sam Sysop", "Joe", "00:00", "Y", "Y", "Y", "7", "0",
      "03/14/24", "13:05", "09:10", "0", "0", "100", "200", "a comment", "0", "0"};
  mkdir((game + "/bench-node").c_str(), 0755);
  std::ofstream out(game + "/bench-node/DOOR.SYS", std::ios::binary);
  for (const char* l : lines) out << l << "\n";
  std::ofstream(game + "/bench.cfg", std::ios::binary)
      << game << "/bench-node/DOOR.SYS\nThe Bench BBS\nSam\nSysop\n";
}

enum class Line { kTelnetUtf8, kPtyCp437 };

// One start: returns the microseconds until the title's last line came, -1 when it never did.
int64_t OneStart(const std::string& game, Line line) {
  int door_end = -1, ours = -1;
  pid_t pid = -1;
  const int64_t t0 = BenchNowUs();
  if (line == Line::kTelnetUtf8) {
    if (!LoopbackConnection(door_end, ours)) return -1;
    pid = fork();
  } else {
    pid = forkpty(&ours, nullptr, nullptr, nullptr);
  }
  if (pid == 0) {
    if (chdir(game.c_str()) != 0) _exit(126);
    if (line == Line::kTelnetUtf8) {
      dup2(door_end, 3);
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
      setenv("BRINDLOX_PORT", "telnet:3", 1);
    } else {
      unsetenv("BRINDLOX_PORT");
    }
    unsetenv("BRINDLOX_CHARSET");
    execl(g_binary.c_str(), "brindlox", "bench.cfg", static_cast<char*>(nullptr));
    _exit(127);
  }
  if (door_end >= 0) close(door_end);
  // The terminal: the first cursor query answered at row 1, column 1; the probe as a UTF-8
  // terminal (one column on) or a CP437 one (two) answers it.
  const std::string probeAnswer = line == Line::kTelnetUtf8 ? "\x1b[1;2R" : "\x1b[1;3R";
  std::string got;
  size_t queries = 0, scanned = 0;
  int64_t took = -1;
  const int64_t give_up = t0 + 10000000;
  char buf[8192];
  while (BenchNowUs() < give_up) {
    pollfd p{ours, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    const ssize_t n = read(ours, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
    for (size_t at; (at = got.find("\x1b[6n", scanned)) != std::string::npos;) {
      scanned = at + 4;
      const std::string answer = ++queries == 1 ? "\x1b[1;1R" : probeAnswer;
      if (write(ours, answer.data(), answer.size()) < 0) break;
    }
    if (got.find("There are currently") != std::string::npos &&
        got.find("the game!", got.find("There are currently")) != std::string::npos) {
      took = BenchNowUs() - t0;
      // The title's frame corner in the form the probe chose; a wrong choice counts as a miss.
      const std::string corner = line == Line::kTelnetUtf8 ? "\u2554" : "\xc9";
      if (got.find(corner) == std::string::npos) took = -1;
      break;
    }
  }
  if (took < 0 && std::getenv("FIRST_SCREEN_DEBUG")) std::fwrite(got.data(), 1, got.size(), stderr);
  close(ours);  // the caller hangs up at the title
  kill(pid, SIGHUP);
  waitpid(pid, nullptr, 0);
  return took;
}

void Report(const char* what, std::vector<int64_t> us) {
  std::sort(us.begin(), us.end());
  const bool missed = !us.empty() && us.front() < 0;
  if (us.empty() || missed) {
    std::printf("%-50s the title never came\n", what);
    return;
  }
  std::printf("%-50s median %6.1f ms   max %6.1f ms   (%zu starts)\n", what,
              us[us.size() / 2] / 1000.0, us.back() / 1000.0, us.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: first_screen GAME_DIR [runs]\n");
    return 2;
  }
  char self[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return 1;
  self[n] = '\0';
  g_binary = std::string(self).substr(0, std::string(self).rfind('/')) + "/brindlox";
  const std::string game = argv[1];
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
  // A first start runs the day's maintenance: it is not measured.
  WriteDropFile(game, "Bench Warmup");
  OneStart(game, Line::kPtyCp437);
  std::vector<int64_t> telnet, pty;
  for (int i = 0; i < runs; ++i) {
    // Each start a caller of its own, so the entries per day never run out.
    WriteDropFile(game, "Bench Telnet " + std::to_string(i));
    telnet.push_back(OneStart(game, Line::kTelnetUtf8));
    WriteDropFile(game, "Bench Pty " + std::to_string(i));
    pty.push_back(OneStart(game, Line::kPtyCp437));
  }
  std::printf("start to title, terminal answering at once (goal: under 100 ms)\n");
  Report("telnet TCP socket, UTF-8 terminal (probe: 1 col)", telnet);
  Report("pty, CP437 terminal (probe: 2 cols)", pty);
  return 0;
}

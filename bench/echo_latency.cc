// Prints the keystroke-to-echo latency of DoorInput over a pty (median of N keys) next to the
// same for `cat` on a raw pty. Usage: echo_latency [keys]   (default 1000)
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_door.h"

namespace {

// Reads from `fd` until `want` shows up or a second passes; false on time-out.
std::string last_read;
bool ReadUntil(int fd, char want) {
  char buf[4096];
  last_read.clear();
  const int64_t give_up = BenchNowUs() + 1000000;
  for (;;) {
    const int64_t left = (give_up - BenchNowUs()) / 1000;
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return false;
    last_read.append(buf, static_cast<size_t>(n));
    if (std::memchr(buf, want, static_cast<size_t>(n)) != nullptr) return true;
  }
}

// Discards whatever output is still arriving (line breaks, prompts) for `ms`.
void Drain(int fd, int ms) {
  char buf[4096];
  pollfd p{fd, POLLIN, 0};
  while (poll(&p, 1, ms) > 0 && read(fd, buf, sizeof buf) > 0) {
  }
}

// Sends `keys` keys one at a time and returns the median microseconds until each is echoed.
double MedianEcho(const char* who, int master, int keys, int& missed) {
  std::vector<int64_t> us;
  missed = 0;
  Drain(master, 200);
  for (int i = 0; i < keys; ++i) {
    if (i % 50 == 49) {  // a line break now and then keeps the line short of the wrap
      if (write(master, "\r", 1) != 1) break;
      Drain(master, 5);
    }
    const char key = static_cast<char>('a' + i % 20);
    const int64_t t0 = BenchNowUs();
    if (write(master, &key, 1) != 1) break;
    if (!ReadUntil(master, key)) {
      ++missed;
      std::fprintf(stderr, "%s: no echo for key %d (%c), got %zu bytes:", who, i, key, last_read.size());
      for (char c : last_read) std::fprintf(stderr, " %02x", static_cast<unsigned char>(c));
      std::fprintf(stderr, "\n");
      continue;
    }
    us.push_back(BenchNowUs() - t0);
  }
  if (us.empty()) return -1;
  std::sort(us.begin(), us.end());
  return static_cast<double>(us[us.size() / 2]);
}

pid_t StartDoor(int& master) {
  int slave = -1;
  BenchOpenPty(master, slave);
  const pid_t pid = fork();
  if (pid == 0) {
    close(master);
    std::unique_ptr<Port> port = BenchDoorOnDescriptor(slave);
    for (;;) DoorInput({.maxLen = 0, .echo = true});
  }
  close(slave);
  return pid;
}

pid_t StartCat(int& master) {
  int slave = -1;
  BenchOpenPty(master, slave);
  termios t{};
  tcgetattr(slave, &t);
  cfmakeraw(&t);  // the echo comes from cat itself, not from the line discipline
  tcsetattr(slave, TCSANOW, &t);
  const pid_t pid = fork();
  if (pid == 0) {
    close(master);
    dup2(slave, 0);
    dup2(slave, 1);
    close(slave);
    execlp("cat", "cat", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(slave);
  return pid;
}

void Stop(pid_t pid, int master) {
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  close(master);
}

}  // namespace

int main(int argc, char** argv) {
  const int keys = argc > 1 ? std::atoi(argv[1]) : 1000;
  int master = -1;
  pid_t pid = StartDoor(master);
  int doorMissed = 0, catMissed = 0;
  const double door = MedianEcho("door", master, keys, doorMissed);
  Stop(pid, master);
  pid = StartCat(master);
  const double cat = MedianEcho("cat", master, keys, catMissed);
  Stop(pid, master);
  std::printf("echo latency over a pty, median of %d keys: door %.1f us, cat %.1f us (%.2fx); "
              "keys not echoed within 1 s: door %d, cat %d\n",
              keys, door, cat, cat > 0 ? door / cat : 0.0, doorMissed, catMissed);
  return 0;
}

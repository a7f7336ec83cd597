// Prints the CPU time a door uses while idling in DoorInput with the caller on a pty.
// Usage: idle_cpu [seconds]   (default 60)
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "bench_door.h"

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
  int master = -1, slave = -1;
  BenchOpenPty(master, slave);
  std::unique_ptr<Port> port = BenchDoorOnDescriptor(slave);

  const int64_t cpu0 = BenchCpuUs(), wall0 = BenchNowUs();
  DoorInput({.maxLen = 10, .timeout = seconds, .echo = true});  // nobody types: it times out
  const int64_t cpu = BenchCpuUs() - cpu0, wall = BenchNowUs() - wall0;

  std::printf("idle in DoorInput: %.1f s wall, %.3f ms CPU (%.3f ms per idle minute), result \"%s\"\n",
              wall / 1e6, cpu / 1e3, wall > 0 ? cpu / 1e3 * 60e6 / wall : 0.0,
              Door().DoorKey.c_str());
  port->Close();
  close(master);
  close(slave);
  return 0;
}

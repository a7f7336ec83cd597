// A really full disk for tests: a small tmpfs mounted in a mount namespace of a forked child, so
// nothing of the machine's own file systems changes. Machines that refuse the namespace or the
// mount (no privilege, a locked-down container) are reported, and the test skips.
#pragma once
#include <fcntl.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

struct SmallFileSystemRun {
  std::string refused;  // why the machine refused the file system ("" when it ran)
  std::string failure;  // what the body found wrong ("" when all was well)
};

// Runs `body` in a forked child whose current directory is a fresh tmpfs of `bytes`. The body
// returns "" when all is well, or what went wrong; only the child sees the file system, so every
// check happens inside the body.
inline SmallFileSystemRun InSmallFileSystem(size_t bytes, const std::function<std::string()>& body) {
  char tmpl[] = "/tmp/brindlox-fullfs-XXXXXX";
  SmallFileSystemRun run;
  if (mkdtemp(tmpl) == nullptr) return {std::string("mkdtemp: ") + std::strerror(errno), ""};
  int report[2];
  if (pipe(report) != 0) return {std::string("pipe: ") + std::strerror(errno), ""};
  const pid_t child = fork();
  if (child == 0) {
    close(report[0]);
    std::string out;
    const std::string size = "size=" + std::to_string(bytes);
    if (unshare(CLONE_NEWNS) != 0) {
      out = std::string("R") + "unshare(CLONE_NEWNS): " + std::strerror(errno);
    } else if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      out = std::string("R") + "making / private: " + std::strerror(errno);
    } else if (mount("tmpfs", tmpl, "tmpfs", 0, size.c_str()) != 0) {
      out = std::string("R") + "mount tmpfs: " + std::strerror(errno);
    } else if (chdir(tmpl) != 0) {
      out = std::string("Fchdir: ") + std::strerror(errno);
    } else {
      out = "F" + body();
    }
    (void)!write(report[1], out.data(), out.size());
    _exit(0);
  }
  close(report[1]);
  std::string out;
  char buf[4096];
  for (ssize_t n; (n = read(report[0], buf, sizeof buf)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  close(report[0]);
  int status = 0;
  waitpid(child, &status, 0);
  std::error_code ec;
  std::filesystem::remove_all(tmpl, ec);
  if (out.empty()) return {"", "the child ended without a report, status " + std::to_string(status)};
  if (out[0] == 'R') return {out.substr(1), ""};
  return {"", out.substr(1)};
}

// Fills the file system of the current directory to the last byte with the file "filler".
inline void FillDisk() {
  const int fd = open("filler", O_WRONLY | O_CREAT | O_APPEND, 0644);
  static const char block[65536] = {};
  while (write(fd, block, sizeof block) > 0) {
  }
  while (write(fd, block, 1) > 0) {
  }
  close(fd);
}
inline void MakeRoom() { unlink("filler"); }

// brindlox-newgame DIR: makes a ready game directory from the installed files (share/brindlox,
// found from this program's own place, so any install prefix works): the screen files, help and
// sample settings, the item database, and the score file as the utility's score reset writes it.
// It refuses a directory that holds a game, never overwrites a file, and on bad input writes
// nothing at all.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "data/settings.h"
#include "platform/files.h"
#include "platform/runtime_error.h"

namespace fs = std::filesystem;

namespace {

// Any of these, in any case, marks a game directory: settings, score file, items, players.
const char* const kGameFiles[] = {"sysop.cfg", "brindlox.dat", "vorn.dat", "brindlox.ply"};
// What the installation must hold for a game to start.
const char* const kNeeded[] = {"sysop.cfg", "brindlox.cfg", "makeup.dat", "vorn.dat",
                               "brindlox.hlp", "clearit.rip"};
// The source of vorn.dat: installed for the sysop's reference, not part of a game directory.
const char* const kNotCopied = "items.txt";
const char* const kScoreFile = "brindlox.dat";

struct Error {
  std::string message;
};

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Quoted(const fs::path& p) { return "\"" + p.string() + "\""; }

std::string Why(int err) { return std::strerror(err); }

// The directory holding this program's file (the installation's bin/).
fs::path ProgramDir() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) throw Error{"cannot find its own program file: " + ec.message()};
  return exe.parent_path();
}

std::optional<std::string> ReadAll(const fs::path& file) {
  return ReadWholeFile(file.string());
}

// The installed files a game directory is made of: every plain file of `share` but the item
// list, by name. Throws Error when the installation lacks one a game needs.
std::vector<std::string> InstalledFiles(const fs::path& share) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(share, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (it->is_regular_file() && name[0] != '.' && Lower(name) != kNotCopied) names.push_back(name);
  }
  if (ec) throw Error{"cannot read the installed files in " + Quoted(share) + ": " + ec.message()};
  for (const char* need : kNeeded) {
    if (std::find(names.begin(), names.end(), need) == names.end())
      throw Error{"the installation is incomplete: " + Quoted(share / need) + " is missing"};
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Checks that `dir` can become a new game directory without touching anything: no file stands
// where it or one of its parents should be, and it holds no game and none of `names` (in any
// case). Returns the directories that have to be made, outermost first.
std::vector<fs::path> CheckTarget(const fs::path& dir, const std::vector<std::string>& names) {
  std::vector<fs::path> missing;
  fs::path p = dir;
  for (;;) {
    std::error_code ec;
    const fs::file_status st = fs::status(p, ec);
    if (fs::exists(st)) {
      if (!fs::is_directory(st)) throw Error{Quoted(p) + " is a file, not a directory"};
      break;
    }
    if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory)
      throw Error{"cannot look at " + Quoted(p) + ": " + ec.message()};
    missing.push_back(p);
    if (p == p.parent_path()) break;
    p = p.parent_path();
  }
  std::reverse(missing.begin(), missing.end());
  if (!missing.empty()) return missing;

  std::vector<std::string> present;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    present.push_back(it->path().filename().string());
  if (ec) throw Error{"cannot read " + Quoted(dir) + ": " + ec.message()};
  for (const std::string& have : present) {
    for (const char* game : kGameFiles) {
      if (Lower(have) == game)
        throw Error{Quoted(dir) + " already holds a game (" + have + "); nothing was written"};
    }
  }
  for (const std::string& have : present) {
    for (const std::string& n : names) {
      if (Lower(have) == Lower(n))
        throw Error{Quoted(dir) + " already holds " + have + "; nothing was written"};
    }
  }
  return missing;
}

// What has been made so far, taken away again when a later step fails.
struct Made {
  std::vector<fs::path> dirs, files;
  void Undo() const {
    for (const fs::path& f : files) unlink(f.c_str());
    for (auto d = dirs.rbegin(); d != dirs.rend(); ++d) rmdir(d->c_str());
  }
};

// Creates `dest` holding `data`; a file of that name is never replaced (exclusive create), and a
// write that fails takes its own file away again.
void PlaceFile(const fs::path& dest, const std::string& data, Made& made) {
  const int fd = open(dest.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) throw Error{"cannot create " + Quoted(dest) + ": " + Why(errno)};
  made.files.push_back(dest);
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int err = n < 0 ? errno : ENOSPC;
      close(fd);
      throw Error{"cannot write " + Quoted(dest) + ": " + Why(err)};
    }
    done += static_cast<size_t>(n);
  }
  if (fsync(fd) != 0 || close(fd) != 0)
    throw Error{"cannot write " + Quoted(dest) + ": " + Why(errno)};
}

// The score file's bytes as the utility's score reset writes them (written aside in `dir`,
// read back, and the aside file removed).
std::string ScoreFileBytes(const fs::path& dir) {
  const fs::path aside = dir / (".newgame-" + std::to_string(getpid()) + ".tmp");
  try {
    WriteScoreFile(ScoreResetValues(), aside.string());
  } catch (const RuntimeError& e) {
    DeleteFile(aside.string());
    throw Error{"cannot write the score file in " + Quoted(dir) + " (error " +
                std::to_string(e.number) + ")"};
  }
  std::optional<std::string> bytes = ReadAll(aside);
  DeleteFile(aside.string());
  if (!bytes) throw Error{"cannot read back the score file written in " + Quoted(dir)};
  return *bytes;
}

void MakeGame(const fs::path& share, const fs::path& dir, const std::vector<std::string>& names,
              const std::vector<fs::path>& missing, Made& made) {
  for (const fs::path& d : missing) {
    if (mkdir(d.c_str(), 0777) != 0) throw Error{"cannot create " + Quoted(d) + ": " + Why(errno)};
    made.dirs.push_back(d);
  }
  for (const std::string& name : names) {
    std::optional<std::string> data = ReadAll(share / name);
    if (!data) throw Error{"cannot read " + Quoted(share / name)};
    PlaceFile(dir / name, *data, made);
  }
  // The score file last: its presence marks a ready game.
  PlaceFile(dir / kScoreFile, ScoreFileBytes(dir), made);
}

// Line 1 of the door configuration file: where the game looks for the drop file.
std::string DropFilePath(const fs::path& dir) {
  std::optional<std::string> cfg = ReadAll(dir / "brindlox.cfg");
  if (!cfg) return "";
  std::vector<std::string> lines = SplitLines(*cfg);
  return lines.empty() ? "" : lines[0];
}

void PrintNextSteps(const fs::path& bin, const fs::path& dir) {
  const std::string game = (bin / "brindlox").string();
  const fs::path guide = (bin / BRINDLOX_DOC_FROM_BIN / "docs" / "bbs-hosts.md").lexically_normal();
  std::printf(
      "A new game is ready in %s.\n"
      "\n"
      "Add it to the BBS as a door that runs in %s\n"
      "on standard input/output, with one of these drop-file choices:\n"
      "  DOOR32.SYS  command line: %s /path/of/node<N>/door32.sys\n"
      "              (where the BBS writes the node's drop file, with its node-number code)\n"
      "  DOOR.SYS    command line: %s brindlox.cfg\n"
      "              (line 1 of brindlox.cfg names the drop file, now %s;\n"
      "              for several nodes copy it to node1.cfg, node2.cfg, ... and give node<N>.cfg)\n"
      "A host that cannot set the door's working directory or pass it the drop file\n"
      "needs a wrapper script that does both:\n"
      "  #!/bin/sh\n"
      "  cd '%s' || exit 1\n"
      "  exec '%s' /path/of/node\"$1\"/door32.sys\n"
      "Host by host: %s\n"
      "Settings and resets: vornutil, run in %s.\n",
      dir.c_str(), dir.c_str(), game.c_str(), game.c_str(), DropFilePath(dir).c_str(),
      dir.c_str(), game.c_str(), guide.c_str(), dir.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || argv[1][0] == '\0') {
    std::fprintf(stderr,
                 "usage: brindlox-newgame DIR\n"
                 "Makes DIR (and its parents when missing) a new game directory.\n");
    return 1;
  }
  Made made;
  try {
    const fs::path bin = ProgramDir();
    const fs::path share = (bin / BRINDLOX_DATA_FROM_BIN).lexically_normal();
    const std::vector<std::string> names = InstalledFiles(share);
    fs::path dir = fs::absolute(argv[1]).lexically_normal();
    if (dir.filename().empty()) dir = dir.parent_path();  // "games/new/" is "games/new"
    const std::vector<fs::path> missing = CheckTarget(dir, names);
    MakeGame(share, dir, names, missing, made);
    PrintNextSteps(bin, dir);
  } catch (const Error& e) {
    made.Undo();
    std::fprintf(stderr, "brindlox-newgame: %s\n", e.message.c_str());
    return 1;
  } catch (const std::exception& e) {
    made.Undo();
    std::fprintf(stderr, "brindlox-newgame: %s\n", e.what());
    return 1;
  }
  return 0;
}

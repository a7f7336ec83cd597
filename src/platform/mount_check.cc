// The shared-volume check of the start-up: the mount holding the game directory and, on a
// GlusterFS FUSE mount, the client's settings as it shows them under .meta.
#include "platform/mount_check.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

namespace {

// Compared whole with the mount's type, both before .meta is read and again when the line is
// built; any other type ends the check with no complaint.
constexpr std::string_view kGlusterType = "fuse.glusterfs";

// The client options two machines need, as mount.glusterfs hands them to the client
// ("--direct-io-mode=enable" ...), with the values that count as set.
struct ClientOption {
  std::string_view name;
  // Also tells the kinds apart later: MissingGlusterClientOptions compares this pointer with
  // Enabled to pick the suffix "=enable" or "=0".
  bool (*good)(std::string_view value);
};

bool Enabled(std::string_view v) {
  return v == "enable" || v == "on" || v == "yes" || v == "true" || v == "1";
}

// "0", "0.0", "0.000": a time-out of none.
bool Zero(std::string_view v) {
  // An option given with nothing after its "=" does not count as zero, so it is reported as
  // missing.
  if (v.empty()) return false;
  bool point = false;
  for (char c : v) {
    // Only the first point is let through; a second one falls to the digit test and fails, so
    // "0.0.0" is refused.
    if (c == '.' && !point) {
      point = true;
    } else if (c != '0') {
      return false;
    }
  }
  // A lone point passes the loop without any digit and is turned down here; "0." and ".0" pass.
  return v != ".";
}

constexpr ClientOption kClientOptions[] = {
    {"direct-io-mode", Enabled},
    {"entry-timeout", Zero},
    {"attribute-timeout", Zero},
    {"negative-timeout", Zero},
};

// The caching translators a client graph may hold, and the volume option that leaves each out.
struct CachingTranslator {
  std::string_view type;
  std::string_view option;
};

// The order here is the order of the options in the sysop's line, since the outer loop of
// CachingGlusterVolumeOptions walks this table.
constexpr CachingTranslator kCachingTranslators[] = {
    {"performance/quick-read", "performance.quick-read"},
    {"performance/io-cache", "performance.io-cache"},
    {"performance/read-ahead", "performance.read-ahead"},
    {"performance/open-behind", "performance.open-behind"},
    {"performance/md-cache", "performance.stat-prefetch"},
    {"performance/readdir-ahead", "performance.readdir-ahead"},
    {"performance/write-behind", "performance.write-behind"},
};

// Splits at runs of blanks and tabs, so no field is ever empty. The fields are views into the
// caller's text, which must outlive them.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
  return fields;
}

bool Holds(std::string_view mountPoint, std::string_view path) {
  // The root needs its own case: its slash is already the whole prefix, so the boundary test below
  // would look at the "h" of "/home" and fail.
  if (mountPoint == "/") return !path.empty() && path.front() == '/';
  if (path.substr(0, mountPoint.size()) != mountPoint) return false;
  // The prefix must end where a path component ends: "/game" holds "/game" and "/game/a" but not
  // "/games". The size test comes first, so the index stays in range.
  return path.size() == mountPoint.size() || path[mountPoint.size()] == '/';
}

// The command line out of .meta/cmdline's JSON ({ "Cmdlinestr": "..." }), or the text itself.
std::string_view CommandLine(std::string_view text) {
  constexpr std::string_view key = "\"Cmdlinestr\"";
  const size_t k = text.find(key);
  if (k == std::string_view::npos) return text;
  // The search starts after the colon, so the quote found opens the value. Without a colon the
  // inner find gives npos, the outer one then finds nothing, and the text is returned whole.
  const size_t open = text.find('"', text.find(':', k + key.size()));
  if (open == std::string_view::npos) return text;
  const size_t close = text.find('"', open + 1);
  return text.substr(open + 1, close == std::string_view::npos ? close : close - open - 1);
}

std::string Join(const std::vector<std::string>& items) {
  std::string s;
  for (const std::string& item : items) {
    if (!s.empty()) s += ", ";
    s += item;
  }
  return s;
}

bool ReadWhole(const std::filesystem::path& file, std::string& text) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

std::string MountinfoUnescape(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (size_t i = 0; i < field.size(); ++i) {
    // A backslash with fewer than three characters after it cannot be an escape and is copied as
    // it stands.
    if (field[i] == '\\' && i + 3 < field.size()) {
      const char a = field[i + 1], b = field[i + 2], c = field[i + 3];
      // A first digit of at most 3 keeps the value within one byte: "\377" is 3*64 + 7*8 + 7 =
      // 255.
      if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && c >= '0' && c <= '7') {
        out += static_cast<char>((a - '0') * 64 + (b - '0') * 8 + (c - '0'));
        i += 3;
        continue;
      }
    }
    out += field[i];
  }
  return out;
}

MountEntry MountHolding(std::string_view mountinfo, std::string_view path) {
  MountEntry best;
  size_t pos = 0;
  while (pos < mountinfo.size()) {
    size_t end = mountinfo.find('\n', pos);
    if (end == std::string_view::npos) end = mountinfo.size();
    const std::vector<std::string_view> f = Fields(mountinfo.substr(pos, end - pos));
    // Advanced before the tests below, so that a line passed over with continue still moves the
    // loop on.
    pos = end + 1;
    // ID PARENT MAJ:MIN ROOT MOUNT-POINT OPTIONS [OPTIONAL ...] - TYPE SOURCE SUPER-OPTIONS
    size_t dash = 6;
    while (dash < f.size() && f[dash] != "-") ++dash;
    // The optional fields vary in number, so type and source are found from the "-". When there is
    // none, dash stops at f.size() and the second test drops the line.
    if (f.size() < 6 || dash + 2 >= f.size()) continue;
    std::string mountPoint = MountinfoUnescape(f[4]);
    if (!Holds(mountPoint, path)) continue;
    // Only a shorter mount point loses; one of equal length is the same point listed later, and
    // replaces the earlier entry.
    if (best.found && mountPoint.size() < best.mountPoint.size()) continue;
    best.found = true;
    best.mountPoint = std::move(mountPoint);
    best.fsType = MountinfoUnescape(f[dash + 1]);
    best.source = MountinfoUnescape(f[dash + 2]);
  }
  return best;
}

std::vector<std::string> MissingGlusterClientOptions(std::string_view cmdline) {
  const std::vector<std::string_view> args = Fields(CommandLine(cmdline));
  std::vector<std::string> missing;
  for (const ClientOption& o : kClientOptions) {
    bool good = false;
    for (std::string_view a : args) {
      // "--name=value"; a later one overrides an earlier one, as in the client.
      if (a.substr(0, 2) != "--" || a.substr(2, o.name.size()) != o.name) continue;
      // The "=" must follow the name directly, which rules out a longer option that merely begins
      // with it. For "direct-io-mode" (14 letters) it is at index 16 and the value starts at 17.
      if (a.size() <= 2 + o.name.size() || a[2 + o.name.size()] != '=') continue;
      // Assigned, not accumulated: "--entry-timeout=0 --entry-timeout=1" ends as not good.
      good = o.good(a.substr(3 + o.name.size()));
    }
    if (!good) missing.push_back(std::string(o.name) + (o.good == Enabled ? "=enable" : "=0"));
  }
  return missing;
}

std::vector<std::string> CachingGlusterVolumeOptions(const std::vector<std::string>& types) {
  std::vector<std::string> on;
  for (const CachingTranslator& t : kCachingTranslators) {
    for (const std::string& type : types) {
      // The type is compared whole, so the line end read with the file's text has to come off
      // first.
      std::string_view ty = type;
      while (!ty.empty() && (ty.back() == '\n' || ty.back() == ' ' || ty.back() == '\r'))
        ty.remove_suffix(1);
      if (ty == t.type) {
        // Leaving the inner loop after the first match names the option once, even when several
        // translators of the graph share the type.
        on.emplace_back(t.option);
        break;
      }
    }
  }
  return on;
}

std::string SharedVolumeProblem(std::string_view dir, const MountEntry& mount, bool metaReadable,
                                std::string_view clientCmdline,
                                const std::vector<std::string>& translatorTypes) {
  // Works only on what it is handed and reads nothing itself, so it repeats the type test that
  // SharedVolumeRefusal has already made.
  if (!mount.found || mount.fsType != kGlusterType) return "";
  const std::string where = "the game directory " + std::string(dir) + " is on GlusterFS (" +
                            mount.source + " at " + mount.mountPoint + ")";
  const std::string tail = "; other machines on the volume would lose updates (the README's "
                           "\"Two machines, one game\"; BRINDLOX_SHARED_OK=1 starts anyway)";
  if (!metaReadable)
    return where + " and its client's settings cannot be read from " + mount.mountPoint +
           "/.meta" + tail;
  const std::vector<std::string> missing = MissingGlusterClientOptions(clientCmdline);
  const std::vector<std::string> caching = CachingGlusterVolumeOptions(translatorTypes);
  if (missing.empty() && caching.empty()) return "";
  std::string line = where;
  if (!missing.empty()) line += " mounted without " + Join(missing);
  // The comma appears only when both parts do: "mounted without entry-timeout=0, with the volume
  // options performance.io-cache not off".
  if (!caching.empty())
    line += std::string(missing.empty() ? "" : ",") + " with the volume options " +
            Join(caching) + " not off";
  return line + tail;
}

std::string SharedVolumeRefusal() {
  const char* ok = std::getenv("BRINDLOX_SHARED_OK");
  // Only the exact value "1" overrides, and it does so before anything is read.
  if (ok && std::string_view(ok) == "1") return "";
  std::string mountinfo;
  if (!ReadWhole("/proc/self/mountinfo", mountinfo)) return "";
  std::error_code ec;
  // current_path gives an absolute path with symbolic links resolved, as MountHolding requires.
  const std::filesystem::path dir = std::filesystem::current_path(ec);
  if (ec) return "";
  const MountEntry mount = MountHolding(mountinfo, dir.string());
  // Leaving here keeps .meta from being looked up on other file systems.
  if (!mount.found || mount.fsType != kGlusterType) return "";
  const std::filesystem::path meta = std::filesystem::path(mount.mountPoint) / ".meta";
  std::string cmdline;
  std::vector<std::string> types;
  bool readable = ReadWhole(meta / "cmdline", cmdline);
  if (readable) {
    std::filesystem::directory_iterator it(meta / "graphs" / "active", ec), last;
    if (ec) readable = false;
    // A failed increment sets ec and makes the iterator equal to the end, so the loop stops just
    // as after a full walk; the test of ec below tells the two apart.
    for (; readable && it != last; it.increment(ec)) {
      std::string type;
      if (ReadWhole(it->path() / "type", type)) types.push_back(type);
    }
    if (ec) readable = false;
  }
  return SharedVolumeProblem(dir.string(), mount, readable, cmdline, types);
}

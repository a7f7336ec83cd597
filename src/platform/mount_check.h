// Whether a directory sits on a shared GlusterFS volume whose client settings lose updates
// between machines. The kernel's mount table (/proc/self/mountinfo) names the mount and its type
// but none of the GlusterFS client's settings: the client shows its own command line and its
// active translator graph in the virtual directory .meta at the root of its mount, read here.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// One line of mountinfo, the fields used here (mount point decoded from its octal escapes).
struct MountEntry {
  bool found = false;
  std::string mountPoint;
  std::string fsType;   // "ext4", "fuse.glusterfs", "nfs4" ...
  std::string source;   // "10.0.0.1:/game", "/dev/sda1" ...
};

// Mountinfo's octal escapes undone: "\040" a space, "\011" a tab, "\012" a newline, "\134" a
// backslash; anything else is kept as it stands.
std::string MountinfoUnescape(std::string_view field);

// The mount of `mountinfo` (the text of /proc/self/mountinfo) holding absolute path `path`, which
// is free of symbolic links and of "." and "..": the one whose mount point is the longest prefix
// of `path` on a component boundary; of mounts stacked on one point, the last listed (the one on
// top). Lines that cannot be read are passed over; found is false when no line holds the path.
MountEntry MountHolding(std::string_view mountinfo, std::string_view path);

// The client options, missing from a GlusterFS FUSE client's command line, that two machines on
// one game need: "direct-io-mode=enable", "entry-timeout=0", "attribute-timeout=0",
// "negative-timeout=0", in that order. `cmdline` is the text of .meta/cmdline (a small JSON
// object whose "Cmdlinestr" holds the command line) or the bare command line. Empty: all there.
std::vector<std::string> MissingGlusterClientOptions(std::string_view cmdline);

// The volume options whose caching translators are in a client's active graph: `types` are the
// contents of .meta/graphs/active/*/type ("performance/write-behind" ...). Gives the option that
// turns each off ("performance.write-behind", "performance.stat-prefetch" for md-cache ...), in
// the order of the recipe, each once. Empty: none of the seven is loaded.
std::vector<std::string> CachingGlusterVolumeOptions(const std::vector<std::string>& types);

// The one line that tells the sysop why the game directory `dir` is refused, or "" when it is
// not on GlusterFS or its settings are safe. `clientCmdline` and `translatorTypes` are what the
// client showed under .meta; `metaReadable` false when that could not be read (the settings are
// then unknown, which is refused too).
std::string SharedVolumeProblem(std::string_view dir, const MountEntry& mount, bool metaReadable,
                                std::string_view clientCmdline,
                                const std::vector<std::string>& translatorTypes);

// The start-up check of the current directory: reads /proc/self/mountinfo and, on GlusterFS, the
// client's .meta; gives SharedVolumeProblem's line, or "" also when BRINDLOX_SHARED_OK=1 is set
// or the mount table cannot be read (a system without /proc has no FUSE mounts to tell apart).
std::string SharedVolumeRefusal();

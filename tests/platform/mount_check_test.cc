// The shared-volume check over mount tables and GlusterFS clients as this kernel and GlusterFS 10
// show them: which mount holds the game directory, and which of its settings lose updates.
#include "platform/mount_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A machine's mount table: a local root, a nested mount, two GlusterFS clients (one with the
// settings, one without), another FUSE file system, NFS, a point with a space in its name, and
// a tmpfs stacked over a directory of the root.
constexpr const char* kMountinfo =
    "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw,errors=remount-ro\n"
    "23 22 0:21 / /proc rw,nosuid,nodev,noexec,relatime shared:12 - proc proc rw\n"
    "30 22 8:17 / /srv rw,relatime shared:20 - ext4 /dev/sdb1 rw\n"
    "31 30 8:33 / /srv/bbs/node2 rw,relatime shared:21 - xfs /dev/sdc1 rw,attr2\n"
    "63 22 0:45 / /mnt/game rw,relatime shared:40 - fuse.glusterfs 10.0.0.1:/game "
    "rw,user_id=0,group_id=0,default_permissions,allow_other,max_read=131072\n"
    "64 22 0:46 / /mnt/gamefast rw,relatime shared:41 - fuse.glusterfs 10.0.0.1:/game "
    "rw,user_id=0,group_id=0,default_permissions,allow_other,max_read=131072\n"
    "65 22 0:47 / /mnt/sshfs rw,nosuid,nodev,relatime shared:42 - fuse.sshfs bbs@host:/game "
    "rw,user_id=0,group_id=0\n"
    "66 22 0:48 / /mnt/nfs rw,relatime shared:43 - nfs4 10.0.0.2:/export/game "
    "rw,vers=4.2,rsize=1048576,hard,proto=tcp\n"
    "67 22 0:49 / /mnt/door\\040games rw,relatime shared:44 - fuse.glusterfs 10.0.0.1:/door\\040vol "
    "rw,user_id=0,group_id=0\n"
    "68 22 0:50 / /var/bbs rw,relatime shared:45 - tmpfs tmpfs rw\n"
    "69 22 0:51 / /var/bbs rw,relatime shared:46 - fuse.glusterfs 10.0.0.1:/game rw\n"
    "70 22 8:1 /home/x /opt/bind rw,relatime master:1 - ext4 /dev/sda1 rw\n";

// A mount point matches only where it ends at a slash or at the end of the path, so a plain
// text-prefix test would fail here: /srv/bbs/node22/game starts with the text /srv/bbs/node2 but
// belongs to /srv. In the same way /mnt/gamefast must not go to /mnt/game, and /mnt/door/game
// falls back to the root although "/mnt/door games" is mounted.
TEST(MountHolding, FindsTheMountWithTheLongestPointOnAComponentBoundary) {
  struct Case {
    const char* path;
    // Expected with the table's escapes undone: the line that says /mnt/door\040games must come
    // back with a real space, and so must its source.
    const char* mountPoint;
    const char* fsType;
    const char* source;
  } cases[] = {
      {"/home/sysop/game", "/", "ext4", "/dev/sda1"},
      {"/", "/", "ext4", "/dev/sda1"},
      {"/srv/bbs/game", "/srv", "ext4", "/dev/sdb1"},
      {"/srv/bbs/node2", "/srv/bbs/node2", "xfs", "/dev/sdc1"},
      {"/srv/bbs/node2/game", "/srv/bbs/node2", "xfs", "/dev/sdc1"},
      {"/srv/bbs/node22/game", "/srv", "ext4", "/dev/sdb1"},  // not under /srv/bbs/node2
      {"/mnt/game/brindlox", "/mnt/game", "fuse.glusterfs", "10.0.0.1:/game"},
      {"/mnt/gamefast", "/mnt/gamefast", "fuse.glusterfs", "10.0.0.1:/game"},
      {"/mnt/sshfs/game", "/mnt/sshfs", "fuse.sshfs", "bbs@host:/game"},
      {"/mnt/nfs/game", "/mnt/nfs", "nfs4", "10.0.0.2:/export/game"},
      {"/mnt/door games/game", "/mnt/door games", "fuse.glusterfs", "10.0.0.1:/door vol"},
      {"/mnt/door/game", "/", "ext4", "/dev/sda1"},
      {"/var/bbs/game", "/var/bbs", "fuse.glusterfs", "10.0.0.1:/game"},  // the one on top
      {"/opt/bind/game", "/opt/bind", "ext4", "/dev/sda1"},
  };
  for (const Case& c : cases) {
    // Two lines of the table have the point /var/bbs, the tmpfs first and GlusterFS after it.
    // Their lengths tie, so the later line has to win; keeping the first of equals would return
    // the tmpfs that is hidden underneath.
    const MountEntry m = MountHolding(kMountinfo, c.path);
    // Ends the test at the first path without a mount, since the fields compared below mean
    // nothing unless found is set.
    ASSERT_TRUE(m.found) << c.path;
    EXPECT_EQ(m.mountPoint, c.mountPoint) << c.path;
    EXPECT_EQ(m.fsType, c.fsType) << c.path;
    // For /opt/bind the source is the device alone; the bound directory /home/x, in the line's
    // root field, is no part of the result.
    EXPECT_EQ(m.source, c.source) << c.path;
  }
}

TEST(MountHolding, PassesOverLinesItCannotReadAndFindsNothingInAnEmptyTable) {
  // Without even a root line there is no fallback to "/": found stays false, and callers must
  // check it.
  EXPECT_FALSE(MountHolding("", "/srv/game").found);
  EXPECT_FALSE(MountHolding("\n\n", "/srv/game").found);
  // Cut short, no separator, no type after it: none of them counts.
  const char* broken =
      "30 22 8:17 / /srv rw\n"
      "31 22 8:17 / /srv rw,relatime shared:1 ext4 /dev/sdb1 rw\n"
      "32 22 8:17 / /srv rw,relatime shared:1 -\n"
      "22 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw";  // the last line without its newline
  // The three broken lines name /srv, a longer match for /srv/game than "/", so accepting one of
  // them would show up as the mount point /srv. The good line also has no shared: field before its
  // dash, so the type must be found from the separator and not by counting fields.
  const MountEntry m = MountHolding(broken, "/srv/game");
  ASSERT_TRUE(m.found);
  EXPECT_EQ(m.mountPoint, "/");
  EXPECT_EQ(m.fsType, "ext4");
}

// An escape is a backslash and exactly three octal digits: \040 is 4 * 8 = 32, a space, and \134
// is 64 + 24 + 4 = 92, the backslash itself.
TEST(MountinfoUnescape, UndoesTheKernelsOctalEscapesOnly) {
  EXPECT_EQ(MountinfoUnescape("/mnt/a\\040b\\011c\\012d\\134e"), "/mnt/a b\tc\nd\\e");
  EXPECT_EQ(MountinfoUnescape("/mnt/x\\04"), "/mnt/x\\04");    // cut short at the end
  EXPECT_EQ(MountinfoUnescape("/mnt/x\\089"), "/mnt/x\\089");  // not octal
  // The text holds two backslashes and then 040. The first is not followed by digits and stays;
  // the second starts a new escape and becomes a space. Skipping ahead after the failed first one
  // would lose that.
  EXPECT_EQ(MountinfoUnescape("/mnt/\\\\040"), "/mnt/\\ ");
}

// The client command lines mount.glusterfs starts, in .meta/cmdline's form.
std::string Cmdline(const std::string& options) {
  // The options sit between others inside a quoted string, so the reader has to pick them out of
  // the middle; with empty options only an extra space is left there.
  return "{ \n  \"Cmdlinestr\": \"/usr/sbin/glusterfs --log-file=/var/log/glusterfs/game.log " +
         options + " --process-name fuse --volfile-server=10.0.0.1 --volfile-id=/game /mnt/game\"\n}";
}

TEST(MissingGlusterClientOptions, NamesEachOptionNotSetAsTwoMachinesNeedIt) {
  // Results come back in this order, whatever the order on the command line, because the vectors
  // are compared element by element.
  const std::vector<std::string> all = {"direct-io-mode=enable", "entry-timeout=0",
                                        "attribute-timeout=0", "negative-timeout=0"};
  struct Case {
    std::string options;
    // Values are judged by meaning: "on" counts as enable, and 0.0 and 0.000 as zero, but 0.5 does
    // not, which cutting the number to an integer would let through. An option that is absent is
    // reported just like one with a wrong value.
    std::vector<std::string> missing;
  } cases[] = {
      {"--direct-io-mode=enable --attribute-timeout=0 --entry-timeout=0 --negative-timeout=0", {}},
      {"--direct-io-mode=on --attribute-timeout=0.0 --entry-timeout=0.000 --negative-timeout=0", {}},
      {"", all},
      {"--direct-io-mode=disable --attribute-timeout=0 --entry-timeout=0 --negative-timeout=0",
       {"direct-io-mode=enable"}},
      {"--direct-io-mode=enable --attribute-timeout=1 --entry-timeout=0",
       {"attribute-timeout=0", "negative-timeout=0"}},
      {"--direct-io-mode=enable --entry-timeout=0 --negative-timeout=0.5 --attribute-timeout=0",
       {"negative-timeout=0"}},
      // The last of two settings holds, as in the client.
      {"--entry-timeout=0 --entry-timeout=1 --direct-io-mode=enable --attribute-timeout=0 "
       "--negative-timeout=0",
       {"entry-timeout=0"}},
      // Look-alikes: another option's name, no value, a value missing after '='.
      {"--entry-timeouts=0 --attribute-timeout --negative-timeout= --direct-io-mode=enabled",
       all},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MissingGlusterClientOptions(Cmdline(c.options)), c.missing) << c.options;
    // The same options without the Cmdlinestr wrapper must give the same answer, so the reader may
    // not depend on the quotes or braces.
    EXPECT_EQ(MissingGlusterClientOptions("/usr/sbin/glusterfs " + c.options + " /mnt/game"),
              c.missing)
        << "bare: " << c.options;
  }
}

TEST(CachingGlusterVolumeOptions, NamesTheOptionOfEachCachingTranslatorLoaded) {
  // A GlusterFS 10 volume with its default settings, as the client's graph lists it.
  const std::vector<std::string> defaults = {
      "meta\n", "debug/io-stats\n", "performance/io-threads\n", "performance/md-cache\n",
      "performance/open-behind\n", "performance/quick-read\n", "features/utime\n",
      "performance/write-behind\n", "cluster/distribute\n", "protocol/client\n"};
  // The answer has its own fixed order, not the graph's, and tolerates the newline after a name.
  // The md-cache translator is reported as performance.stat-prefetch, the option's name, while
  // io-threads is not reported at all.
  EXPECT_EQ(CachingGlusterVolumeOptions(defaults),
            (std::vector<std::string>{"performance.quick-read", "performance.open-behind",
                                      "performance.stat-prefetch", "performance.write-behind"}));
  // The recipe's volume: replication and the clients, nothing that caches.
  EXPECT_TRUE(CachingGlusterVolumeOptions({"meta", "debug/io-stats", "features/utime",
                                           "cluster/distribute", "cluster/replicate",
                                           "protocol/client", "protocol/client"})
                  .empty());
  // io-cache is loaded twice but named once, and comes first although readdir-ahead heads the
  // input.
  EXPECT_EQ(CachingGlusterVolumeOptions({"performance/readdir-ahead", "performance/io-cache",
                                         "performance/read-ahead", "performance/io-cache"}),
            (std::vector<std::string>{"performance.io-cache", "performance.read-ahead",
                                      "performance.readdir-ahead"}));
}

// An empty string means the game may start; otherwise the result is the message. The third
// argument tells whether the client's settings could be read.
TEST(SharedVolumeProblem, RefusesOnlyAGlusterMountWhoseSettingsLoseUpdates) {
  const std::string safe = Cmdline(
      "--direct-io-mode=enable --attribute-timeout=0 --entry-timeout=0 --negative-timeout=0");
  const std::vector<std::string> plain = {"cluster/replicate", "protocol/client"};
  const MountEntry gluster = MountHolding(kMountinfo, "/mnt/game/brindlox");
  // Not GlusterFS: no line, whatever the rest says.
  for (const char* dir : {"/srv/bbs/game", "/mnt/sshfs/game", "/mnt/nfs/game"}) {
    // These arguments, unreadable settings and an empty command line, would be a refusal on
    // GlusterFS, so the file system type has to be decided first.
    EXPECT_EQ(SharedVolumeProblem(dir, MountHolding(kMountinfo, dir), false, "", {}), "") << dir;
  }
  // A directory for which no mount was found is not refused either.
  EXPECT_EQ(SharedVolumeProblem("/x", MountEntry{}, false, "", {}), "");
  EXPECT_EQ(SharedVolumeProblem("/mnt/game/brindlox", gluster, true, safe, plain), "");

  // Only direct-io-mode is set and no caching translator is loaded, so the message must carry the
  // mount part alone.
  const std::string mounts = SharedVolumeProblem("/mnt/game/brindlox", gluster, true,
                                                 Cmdline("--direct-io-mode=enable"), plain);
  EXPECT_EQ(mounts,
            "the game directory /mnt/game/brindlox is on GlusterFS (10.0.0.1:/game at /mnt/game) "
            "mounted without entry-timeout=0, attribute-timeout=0, negative-timeout=0; other "
            "machines on the volume would lose updates (the README's \"Two machines, one game\"; "
            "BRINDLOX_SHARED_OK=1 starts anyway)");
  const std::string volume = SharedVolumeProblem("/mnt/game/brindlox", gluster, true, safe,
                                                 {"performance/write-behind"});
  // No "mounted without" part stands between the mount point and the volume options, and the
  // semicolon right after "not off" shows that nothing else was listed.
  EXPECT_NE(volume.find("(10.0.0.1:/game at /mnt/game) with the volume options "
                        "performance.write-behind not off;"),
            std::string::npos)
      << volume;
  // With both kinds of problem the two parts are joined by a comma, and md-cache again appears
  // under its option name.
  const std::string both = SharedVolumeProblem("/mnt/game/brindlox", gluster, true, Cmdline(""),
                                               {"performance/md-cache"});
  EXPECT_NE(both.find("negative-timeout=0, with the volume options performance.stat-prefetch "
                      "not off;"),
            std::string::npos)
      << both;
  // Settings that cannot be read count as a problem of their own: the empty translator list must
  // not pass for a volume without caching.
  const std::string unknown = SharedVolumeProblem("/mnt/game/brindlox", gluster, false, "", {});
  EXPECT_NE(unknown.find("its client's settings cannot be read from /mnt/game/.meta;"),
            std::string::npos)
      << unknown;
  EXPECT_EQ(unknown.find('\n'), std::string::npos);
}

}  // namespace

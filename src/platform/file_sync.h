// The file layer's own side of the sync points: which files and directories were changed since
// the last one, and the syncs of single files and directories with their error numbers.
#pragma once
#include <string>

// A file written in place or appended to: its data is synced at the next sync point.
void NoteFileWritten(const std::string& path);
// A name created, renamed or deleted: the directory holding `path` is synced at the next sync
// point, or at once when `now` and no pass is open (FileSyncPass in files.h).
void NoteNameChanged(const std::string& path, bool now = false);
// The run-time error of a failed sync: 61 (disk full) for ENOSPC and EDQUOT, else 57.
int SyncErrorFor(int err);
// Syncs the directory that holds `path`; EINVAL (a file system that cannot sync directories) is
// taken as done. Throws RuntimeError on any other failure.
void SyncDirectoryOf(const std::string& path);
// Whether one syncfs(2) of the game directory's file system (the current directory's) writes
// out everything written there: true only for local file systems known to pass it on (ext4,
// xfs, btrfs, tmpfs, f2fs, overlayfs); FUSE, network and unknown ones are synced file by file.
bool GameDirectorySyncfsTrusted();
// Whether `fd`'s file is on one of those local file systems, where a write costs this machine
// alone; false on FUSE, network and unknown ones, and when the file system cannot be asked.
bool OnLocalFileSystem(int fd);
// Whether `fd`'s file is on a FUSE file system (GlusterFS, sshfs, rclone ...).
bool OnFuse(int fd);

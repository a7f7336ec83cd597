// What keeps one caller from filling the disk with notes: a day's share of wall notes and of
// messages per player, counted in notes.dat, and a floor of free space below which no new note
// or message is taken (the maintenance and the records go on being written).
#pragma once
#include <string>
#include <string_view>

constexpr int kDailyWallNotes = 50;   // wall notes one player may write in a day
constexpr int kDailyMessages = 50;    // messages one player may leave in a day
constexpr const char* kNoteCountFileName = "notes.dat";
// New notes and messages are refused while the game directory's file system has less free than
// the smaller of these: 64 MB, or 1 % of its size (a small file system is not refused for ever).
constexpr int64_t kFreeSpaceFloorBytes = 64LL * 1024 * 1024;
constexpr int kFreeSpaceFloorPercent = 1;

enum class NoteKind { kWall, kMessage };

// Empty when the player with `alias` may leave one more note of `kind` now; otherwise the one
// line that tells the caller why not.
std::string NoteRefusal(std::string_view alias, NoteKind kind);
// Counts a note of `kind` the player has just left (today's counts in notes.dat; the counts of
// an earlier day are dropped).
void CountNote(std::string_view alias, NoteKind kind);

// The wall gwall.dat: 750-byte notes of ten 70-byte lines, the writer and the date, numbered
// from 1 in the order written.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

constexpr const char* kWallFileName = "gwall.dat";
constexpr int kWallRecordSize = 750;
constexpr int kWallLines = 10;
constexpr int kWallLineWidth = 70;

struct WallRecord {
  std::array<std::string, kWallLines + 1> WallLine;  // 1..10, each STRING*70 at (k - 1) * 70
  std::string EnteredBy;                             // STRING*40 at 700
  std::string EnteredOn;                             // STRING*10 at 740
};

// Field by field, text padded with blanks and cut to its width; decoding keeps the full width.
std::string EncodeWall(const WallRecord& r);
WallRecord DecodeWall(std::string_view bytes);  // bytes.size() == kWallRecordSize

// Notes on the wall: the file length over 750 (0 when there is no file).
int64_t WallCount();
// Note n (1-based). Throws RuntimeError (62 beyond the end).
WallRecord ReadWall(int64_t n);
// Writes `r` as the note after the last one, counted under the messages lock so that two nodes
// saving at once each get their own number; returns that number. Throws RuntimeError.
int64_t AppendWall(const WallRecord& r);


// Hand-drawn 8x8 glyphs for the error banner.
#pragma once
#include <array>
#include <cstdint>

// Rows top to bottom; bit 7 is the leftmost dot. Letters E, R, O and '!' are drawn; other
// characters give an empty glyph.
std::array<uint8_t, 8> BannerGlyph(char c);

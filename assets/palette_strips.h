#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "image/color32.h"

namespace pyrelume::assets {

struct PaletteStrip {
    std::string fileName;
    // The colour for each gray value, indexed by the gray value.
    std::array<Color32, 256> byGray;
};

// The six strips the palette choices name, in the order of their items.
std::vector<PaletteStrip> paletteStrips();

// A 24-bit uncompressed BMP (40-byte header, rows bottom up, each padded to four bytes) of
// 256 rows, every one `width` pixels of one colour: the top row holds the colour for gray
// 255 and the bottom row the one for gray 0, as colouring reads a strip.
std::vector<std::uint8_t> encodeStripBmp(const PaletteStrip& strip, int width);

}  // namespace pyrelume::assets

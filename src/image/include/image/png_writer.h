#pragma once

#include <cstdint>
#include <vector>

#include "image/bitmap32.h"

namespace pyrelume {

// Rgb: colour type 2, alpha dropped. Rgba: colour type 6 whose channels are the red, green,
// blue and alpha bytes of each pixel, unchanged.
enum class PngChannels { Rgb, Rgba };

// Encodes an 8-bit, non-interlaced PNG holding only IHDR, IDAT and IEND chunks.
// Throws std::invalid_argument for an empty image, which PNG cannot hold.
std::vector<std::uint8_t> encodePng(const Bitmap32& image, PngChannels channels);

}  // namespace pyrelume

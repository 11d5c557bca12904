#pragma once

#include <cstdint>
#include <vector>

#include "image/bitmap32.h"

namespace pyrelume {

// Encodes a 32-bit BMP with a 108-byte version 4 header: bit fields compression with the
// masks of Color32 (alpha 0xFF000000), the sRGB colour space, no colour table, rows bottom
// up without padding, each pixel's four bytes (alpha included) in little-endian order.
// Throws std::invalid_argument for an empty image, which BMP readers refuse.
std::vector<std::uint8_t> encodeBmp(const Bitmap32& image);

}  // namespace pyrelume

#pragma once

#include <cstdint>
#include <vector>

#include "image/bitmap32.h"

namespace pyrelume {

// Encodes the red, green and blue bytes of every pixel (alpha is not stored) as a baseline
// JFIF file: libjpeg's defaults (YCbCr, 2 x 2 chroma subsampling, standard Huffman tables)
// with its quality scaling at `quality`, baseline-compatible tables forced.
// Throws std::invalid_argument for an empty image or a quality outside 1 to 100, and
// std::runtime_error with libjpeg's reason when the library refuses the image (a side
// above 65500 pixels).
std::vector<std::uint8_t> encodeJpeg(const Bitmap32& image, int quality = 95);

}  // namespace pyrelume

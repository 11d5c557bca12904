#pragma once

#include <cstdint>

#include "image/bitmap32.h"
#include "image/image16.h"

namespace pyrelume {

// An 8-bit picture of a 16-bit one: each sample V becomes round(V / 257), so 257 k gives k
// back exactly; a gray sample fills red, green and blue. Every pixel gets `alpha`.
Bitmap32 reduceTo8Bits(const Image16& image, std::uint8_t alpha);

// A 16-bit picture of an 8-bit one, each byte times 257 (so 255 fills the range): with one
// channel the blue byte, the gray level of a pixel; with three, red, green and blue. Its
// sourceBits() is 8.
Image16 widenTo16Bits(const Bitmap32& image, int channels);

// Whether every pixel's red, green and blue are equal: a gray picture, however it is stored.
bool isGrayOnly(const Image16& image);
bool isGrayOnly(const Bitmap32& image);

// The picture with one channel when it is gray only (a monochrome frame saved as RGB, as some
// capture programs write it), else as it is.
Image16 withGrayAsOneChannel(Image16 image);

}  // namespace pyrelume

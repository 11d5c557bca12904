#pragma once

#include <string>

#include "image/image16.h"

namespace pyrelume {

// Decodes a TIFF, PNG or FITS file (told by imageFormatOf) at its full depth, with no gamma
// and no scaling beyond filling 16 bits:
//   16-bit integer samples          as stored (FITS: BZERO applied, negatives read as 0)
//   8-bit integer samples           V * 257, sourceBits() 8
//   1-4 bit gray, palettes (PNG)    expanded to 8 bits, then as 8-bit
//   floating point, wide integers   scaled from the data's own minimum..maximum to 0..65535
//   zero-is-white gray (TIFF)       inverted
// Gray files give one channel, colour files three (alpha and extra samples dropped).
// TIFF layouts that libtiff renders only as 8-bit RGBA (palettes, 1-4 bits, YCbCr, CMYK) are
// read so and widened as 8-bit samples: one channel when every pixel is gray, else three.
// Throws DecodeError with the reason, ImageSizeError before allocating for a header beyond
// checkImageSize.
Image16 decodeSource16(const std::string& path);

}  // namespace pyrelume

#pragma once

#include <string>

#include "image/bitmap32.h"

namespace pyrelume {

// Decodes an uncompressed BMP file: headers of 12 (OS/2), 40, 52, 56, 108 and 124 bytes;
// 1-, 4- and 8-bit colour tables, 16 bits (5-5-5 or bit fields), 24 bits, 32 bits (plain
// or bit fields); rows bottom up or, with a negative height, top down.
// Alpha: 255 for 24 bits per pixel or fewer. A 32-bit file keeps its stored alpha (the top
// byte, or the alpha mask of a header of 56 bytes or more, 255 when that mask is 0), except
// that a file with a 40- or 52-byte header whose alpha bytes are all 0 is read as opaque.
// A mask of fewer than 8 bits is scaled to 0-255 with rounding; a wider one gives its top
// 8 bits. Palette indexes beyond the colour table give opaque black.
// Throws DecodeError for a file that is not a BMP, a truncated header or pixel data, a
// layout outside the list above (RLE and other compressed files included), or a zero
// width or height; ImageSizeError when checkImageSize refuses the dimensions. Nothing is
// allocated for the pixels before those checks.
Bitmap32 decodeBmp(const std::string& path);

}  // namespace pyrelume

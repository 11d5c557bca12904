#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "image/bitmap32.h"
#include "image/image16.h"

namespace pyrelume {

// Decodes the first image of a TIFF file into 8-bit values. Every pixel gets alpha 255.
// 8- and 16-bit gray and RGB samples follow the program's own rules: 16-bit samples become
// floor(V * 255 / 65535), zero-is-white gray is inverted, extra samples are ignored and no
// gamma is applied. Other layouts (palette, 1-4 bits, YCbCr, CMYK...) are read through
// libtiff's RGBA conversion.
// Throws DecodeError with the reason (libtiff's own message when it has one), or
// ImageSizeError when the dimensions exceed checkImageSize; nothing large is allocated
// before that check.
Bitmap32 decodeTiff(const std::string& path);

// The same file at full depth for the layouts above (8-bit samples scaled by 257, zero-is-white
// inverted); other layouts are refused with DecodeError.
Image16 decodeTiff16(const std::string& path);

// The file's DateTime tag ("YYYY:MM:DD hh:mm:ss" when the writer kept to the format); nothing
// when it has none. Throws DecodeError when the file is no readable TIFF.
std::optional<std::string> readTiffDateTime(const std::string& path);

// The width and height of the file's first image, from its header alone, for a list of frames
// that shows their sizes long before they are read. Throws DecodeError as readTiffDateTime.
struct TiffDimensions {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};
TiffDimensions readTiffDimensions(const std::string& path);

}  // namespace pyrelume

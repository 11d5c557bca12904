#pragma once

#include <string>

#include "image/bitmap32.h"

namespace pyrelume {

// Decodes a JPEG file with libjpeg's default settings into the red, green and blue it
// delivers, alpha 255; a gray JPEG gives equal red, green and blue.
// Throws DecodeError with the reason (libjpeg's own message when it has one) for a file
// that is not a JPEG, is damaged or ends before its last row, and for CMYK files; or
// ImageSizeError when the dimensions exceed checkImageSize, before the pixels are
// allocated.
Bitmap32 decodeJpeg(const std::string& path);

}  // namespace pyrelume

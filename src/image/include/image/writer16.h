#pragma once

#include <filesystem>

#include "image/image16.h"

namespace pyrelume {

// Writes the image as a deflated TIFF (gray or RGB, 16 bits a sample, or 8 when sourceBits()
// is 8, each sample rounded to the nearest 8-bit level), through a temporary file and a
// rename, so a failure leaves no half-written file. Throws WriteError naming the file.
void writeTiff16(const std::filesystem::path& path, const Image16& image);

// The same as a PNG (colour type 0 or 2, bit depth 16, or 8 when sourceBits() is 8).
void writePng16(const std::filesystem::path& path, const Image16& image);

}  // namespace pyrelume

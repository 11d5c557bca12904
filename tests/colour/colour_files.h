#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "image/bitmap32.h"

namespace pyrelume::fixtures {

// A 24-bit BMP file, rows stored bottom up as BMP files usually are; alpha is dropped.
std::vector<std::uint8_t> bmp24(const Bitmap32& image);

void writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

}  // namespace pyrelume::fixtures

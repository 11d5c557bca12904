#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace pyrelume::fixtures {

// Samples per pixel of an image handed to libjpeg.
enum class JpegSamples { Gray = 1, Rgb = 3, Cmyk = 4 };

// What a program calling libjpeg plainly writes: samples pixel by pixel, row by row,
// jpeg_set_defaults, then jpeg_set_quality(quality, TRUE).
// Throws std::runtime_error with libjpeg's message.
std::vector<std::uint8_t> plainJpeg(const std::vector<std::uint8_t>& samples, int width, int height,
                                    JpegSamples kind, int quality = 95);

struct JpegFacts {
    int width = 0;
    int height = 0;
    int components = 0;
    bool jfif = false;
    bool progressive = false;
    std::vector<std::pair<int, int>> sampling;  // horizontal and vertical, per component
    std::vector<std::uint8_t> rgb;              // the pixels decoded to RGB by the defaults
};

// Reads a JPEG held in memory with libjpeg alone. Throws std::runtime_error with its
// message.
JpegFacts readJpegPlainly(const std::vector<std::uint8_t>& jpeg);

}  // namespace pyrelume::fixtures

/*
 * Gives image tests repeatable pixels and a comparison that reports, as a gtest result, where two
 * bitmaps first part.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "image/bitmap32.h"

namespace pyrelume::fixtures {

// Alpha is 0 unless given, so a test that wants an opaque gray has to pass 255.
constexpr Color32 grey(std::uint8_t value, std::uint8_t alpha = 0) {
    return color32(alpha, value, value, value);
}

// Every byte, alpha included, drawn uniformly; the same seed gives the same image.
inline Bitmap32 randomImage(int width, int height, unsigned seed) {
    std::mt19937 generator(seed);
    Bitmap32 bitmap(width, height);
    for (Color32& pixel : bitmap.pixels()) {
        // One 32-bit draw fills a whole pixel. The standard fixes the output of std::mt19937, so a
        // seed means the same image on every platform.
        pixel = static_cast<Color32>(generator());
    }
    return bitmap;
}

// Equal size and pixels; otherwise names the first pixel that differs.
inline ::testing::AssertionResult sameImage(const Bitmap32& actual, const Bitmap32& expected) {
    // Sizes are settled first, which keeps pixel(x, y) inside both bitmaps in the loops below.
    if (actual.width() != expected.width() || actual.height() != expected.height()) {
        return ::testing::AssertionFailure()
               << actual.width() << " x " << actual.height() << " instead of " << expected.width()
               << " x " << expected.height();
    }
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            if (actual.pixel(x, y) != expected.pixel(x, y)) {
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") is " << std::hex << actual.pixel(x, y)
                       << " instead of " << expected.pixel(x, y);
            }
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace pyrelume::fixtures

#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "image/color32.h"

namespace pyrelume {

// The largest image the program accepts. The window keeps eight bitmaps of
// four bytes a pixel (32 bytes a pixel in all); 2^28 pixels (16384 x 16384)
// then need 8 GiB, which a machine meant for image work can hold, while a
// header claiming more is refused before anything is allocated.
inline constexpr long long kMaxImagePixels = 1LL << 28;
inline constexpr int kMaxImageSide = 1 << 20;

// Throws ImageSizeError with a readable text when width x height is negative
// or beyond the limits above.
void checkImageSize(long long width, long long height);

// A width x height raster of Color32 pixels, row by row, top row first.
class Bitmap32 {
public:
    Bitmap32() = default;
    Bitmap32(int width, int height, Color32 fill = 0);

    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return width_ == 0 || height_ == 0; }
    std::size_t pixelCount() const { return pixels_.size(); }

    // Resizes to width x height (checked against the limits) and fills every pixel.
    void setSize(int width, int height, Color32 fill = 0);
    void fill(Color32 color);
    // Back to 0 x 0, giving the memory back.
    void clear();

    Color32 pixel(int x, int y) const { return pixels_[index(x, y)]; }
    void setPixel(int x, int y, Color32 color) { pixels_[index(x, y)] = color; }
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

    Color32* row(int y) { return pixels_.data() + index(0, y); }
    const Color32* row(int y) const { return pixels_.data() + index(0, y); }
    std::span<Color32> pixels() { return pixels_; }
    std::span<const Color32> pixels() const { return pixels_; }

    bool operator==(const Bitmap32&) const = default;

private:
    std::size_t index(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
               static_cast<std::size_t>(x);
    }

    int width_ = 0;
    int height_ = 0;
    std::vector<Color32> pixels_;
};

}  // namespace pyrelume

#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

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
//
// Copies share their pixels until one of them is written: the window's backups of a
// picture cost nothing until the picture changes. A bitmap whose pixels all have red =
// green = blue and one alpha may keep them as one gray byte each (see gray()); every
// accessor still sees Color32 pixels. The Color32 rows of such a bitmap are made on
// first use.
//
// As with any shared raster, a pointer or span from a non-const accessor is valid until
// the bitmap is next copied, assigned or resized: write through it before copying.
class Bitmap32 {
public:
    Bitmap32() = default;
    Bitmap32(int width, int height, Color32 fill = 0);
    Bitmap32(const Bitmap32&) = default;
    Bitmap32& operator=(const Bitmap32&) = default;
    // The bitmap moved from is left empty, 0 x 0.
    Bitmap32(Bitmap32&& other) noexcept;
    Bitmap32& operator=(Bitmap32&& other) noexcept;

    // A bitmap of gray pixels (red = green = blue = the byte, alpha `alpha`), one byte
    // a pixel. Its bytes are left for the caller to write through grayRow().
    static Bitmap32 gray(int width, int height, std::uint8_t alpha);

    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return width_ == 0 || height_ == 0; }
    std::size_t pixelCount() const {
        return static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
    }

    // Resizes to width x height (checked against the limits) and fills every pixel.
    void setSize(int width, int height, Color32 fill = 0);
    void fill(Color32 color);
    // Back to 0 x 0, giving the memory back.
    void clear();

    Color32 pixel(int x, int y) const;
    void setPixel(int x, int y, Color32 color);
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

    Color32* row(int y) { return writableColour() + index(0, y); }
    const Color32* row(int y) const { return readableColour() + index(0, y); }
    std::span<Color32> pixels() { return {writableColour(), pixelCount()}; }
    std::span<const Color32> pixels() const { return {readableColour(), pixelCount()}; }

    // True while the pixels are kept as gray bytes; then grayAlpha() is every pixel's
    // alpha and grayRow() its rows.
    bool isGray() const;
    std::uint8_t grayAlpha() const;
    const std::uint8_t* grayRow(int y) const;
    // Requires isGray(); the bitmap stays gray.
    std::uint8_t* grayRow(int y);
    // Gives every pixel of a gray bitmap the alpha `alpha`.
    void setGrayAlpha(std::uint8_t alpha);

    // True when both are the same size with the same pixels, however each keeps them.
    bool operator==(const Bitmap32& other) const;

    // For caches of what is made from the pixels (a view's reduction): which store holds
    // them (never reused) and how often it has been accessed to be written. Every non-const
    // access and every new size gives a version not seen before; copies that share their
    // pixels share it. An empty bitmap has {0, 0}.
    struct ContentVersion {
        std::uint64_t store = 0;
        std::uint64_t writes = 0;
        bool operator==(const ContentVersion&) const = default;
    };
    ContentVersion contentVersion() const;

private:
    struct Storage;

    std::size_t index(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
               static_cast<std::size_t>(x);
    }
    const Color32* readableColour() const;
    Color32* writableColour();
    // Makes the gray storage this bitmap's own, ready to be written.
    void ownGray();

    int width_ = 0;
    int height_ = 0;
    std::shared_ptr<Storage> storage_;
};

}  // namespace pyrelume

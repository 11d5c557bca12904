#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "image/picture_memory.h"

namespace pyrelume {

// A width x height raster of 16-bit samples, one (gray) or three (red, green, blue) a pixel,
// interleaved, row by row, top row first. It carries a picture at the depth it was captured
// at, for the work that must not lose the bits the 8-bit views drop: sharpening, the
// seamless composite, 16-bit results.
// The nearest 8-bit level of a 16-bit sample (65535 maps to 255, 257 * v back to v).
constexpr std::uint8_t reduceTo8Bits(std::uint16_t sample) {
    return static_cast<std::uint8_t>((sample * 255u + 32767u) / 65535u);
}

class Image16 {
public:
    Image16() = default;
    // Checked against the limits of checkImageSize; channels is 1 or 3.
    Image16(int width, int height, int channels, std::uint16_t fill = 0);

    int width() const { return width_; }
    int height() const { return height_; }
    int channels() const { return channels_; }
    bool empty() const { return width_ == 0 || height_ == 0; }

    // How many of the 16 bits the source really had: 8 for an 8-bit file (whose samples
    // were scaled by 257 to fill the range), 16 otherwise. Writers use it to keep an 8-bit
    // source 8-bit.
    int sourceBits() const { return sourceBits_; }
    void setSourceBits(int bits) { sourceBits_ = bits; }

    std::uint16_t* row(int y) { return samples_.data() + rowOffset(y); }
    const std::uint16_t* row(int y) const { return samples_.data() + rowOffset(y); }
    std::uint16_t sample(int x, int y, int channel = 0) const {
        return samples_[rowOffset(y) + static_cast<std::size_t>(x) * channels_ + channel];
    }
    std::span<std::uint16_t> samples() { return samples_; }
    std::span<const std::uint16_t> samples() const { return samples_; }

    bool operator==(const Image16&) const = default;

private:
    std::size_t rowOffset(int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) * channels_;
    }

    int width_ = 0;
    int height_ = 0;
    int channels_ = 1;
    int sourceBits_ = 16;
    std::vector<std::uint16_t, PictureAllocator<std::uint16_t>> samples_;
};

}  // namespace pyrelume

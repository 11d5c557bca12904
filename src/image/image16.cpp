/*
 * Builds a 16-bit raster filled with one value, after checking its channel count and size.
 */
#include "image/image16.h"

#include <stdexcept>

#include "image/bitmap32.h"

namespace pyrelume {

Image16::Image16(int width, int height, int channels, std::uint16_t fill) {
    if (channels != 1 && channels != 3) {
        throw std::invalid_argument("a 16-bit image has 1 or 3 channels, not " +
                                    std::to_string(channels));
    }
    // Comes before the casts below, which would turn a negative side into a huge count.
    checkImageSize(width, height);
    samples_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * channels,
                    fill);
    width_ = width;
    height_ = height;
    channels_ = channels;
}

}  // namespace pyrelume

/*
 * Lifts and darkens the samples one by one in a copy of the source, then, if asked, smooths that
 * copy into another.
 */
#include "intake/prominence16.h"

#include <algorithm>
#include <cstddef>

namespace pyrelume {

namespace {

constexpr std::int64_t kFull = 65535;

std::uint16_t gained(std::int64_t value, Intensity intensity, std::int64_t background) {
    if (intensity != Intensity::None) {
        // Standard with 20000 and bgVal 10: 80000 is capped to 65535, scaled to 52428, less 2570
        // gives 49858.
        value = std::min(4 * value, kFull);
        if (intensity == Intensity::Standard) {
            value = 4 * value / 5;
        } else if (intensity == Intensity::Extreme) {
            value = std::min(3 * value, kFull);
        }
    }
    return static_cast<std::uint16_t>(std::clamp(value - background, std::int64_t{0}, kFull));
}

// The 3 x 3 binomial smoothing, rounded, from the unsmoothed picture.
Image16 smoothed(const Image16& image) {
    // The copy supplies the frame the loops skip, and keeps smoothed values out of later sums.
    Image16 result = image;
    const int channels = image.channels();
    const int rowLength = image.width() * channels;
    for (int y = 1; y + 1 < image.height(); ++y) {
        const std::uint16_t* above = image.row(y - 1);
        const std::uint16_t* here = image.row(y);
        const std::uint16_t* below = image.row(y + 1);
        std::uint16_t* out = result.row(y);
        // Samples of one channel lie `channels` apart, so one loop serves gray and colour.
        for (int i = channels; i + channels < rowLength; ++i) {
            const auto line = [i, channels](const std::uint16_t* row) {
                return row[i - channels] + 2 * row[i] + row[i + channels];
            };
            // The weights total 16, so the sum fits an int and the quotient stays within 65535;
            // adding 8 rounds halves up.
            out[i] =
                static_cast<std::uint16_t>((line(above) + 2 * line(here) + line(below) + 8) / 16);
        }
    }
    return result;
}

}  // namespace

Image16 prominenceView16(const Image16& source, Intensity intensity, std::int32_t bgVal,
                         bool denoise) {
    Image16 view = source;
    // Widened first, as the product can overflow 32 bits; 255 * 257 = 65535.
    const std::int64_t background = std::int64_t{bgVal} * 257;
    for (std::uint16_t& sample : view.samples()) {
        sample = gained(sample, intensity, background);
    }
    view.setSourceBits(16);
    return denoise ? smoothed(view) : view;
}

}  // namespace pyrelume

/*
 * Moves pictures between packed 8-bit pixels and 16-bit samples, and drops colour channels that
 * only repeat one gray. Samples lie interleaved, one or three to a pixel, and both raster kinds
 * are walked row by row in the same order. withGrayAsOneChannel asks isGrayOnly before it keeps a
 * single sample of each pixel, so no colour is lost.
 */
#include "image/image16_convert.h"

#include <algorithm>
#include <stdexcept>

namespace pyrelume {

Bitmap32 reduceTo8Bits(const Image16& image, std::uint8_t alpha) {
    Bitmap32 result(image.width(), image.height());
    const int channels = image.channels();
    for (int y = 0; y < image.height(); ++y) {
        const std::uint16_t* in = image.row(y);
        Color32* out = result.row(y);
        for (int x = 0; x < image.width(); ++x, in += channels) {
            const std::uint8_t red = reduceTo8Bits(in[0]);
            out[x] = channels == 1
                         ? color32(alpha, red, red, red)
                         : color32(alpha, red, reduceTo8Bits(in[1]), reduceTo8Bits(in[2]));
        }
    }
    return result;
}

Image16 widenTo16Bits(const Bitmap32& image, int channels) {
    if (channels != 1 && channels != 3) {
        throw std::invalid_argument("a 16-bit picture has one or three channels");
    }
    Image16 result(image.width(), image.height(), channels);
    // Records the 8-bit origin, by which writeFits16 chooses byte samples over 16-bit ones.
    result.setSourceBits(8);
    for (int y = 0; y < image.height(); ++y) {
        const Color32* in = image.row(y);
        std::uint16_t* out = result.row(y);
        for (int x = 0; x < image.width(); ++x) {
            // Times 257 spreads a byte over the full range: 0 stays 0, 128 becomes 32896 and 255
            // becomes 65535. With one channel only blue is read, so a coloured pixel loses its red
            // and green.
            if (channels == 1) {
                *out++ = static_cast<std::uint16_t>(blueOf(in[x]) * 257);
            } else {
                *out++ = static_cast<std::uint16_t>(redOf(in[x]) * 257);
                *out++ = static_cast<std::uint16_t>(greenOf(in[x]) * 257);
                *out++ = static_cast<std::uint16_t>(blueOf(in[x]) * 257);
            }
        }
    }
    return result;
}

bool isGrayOnly(const Image16& image) {
    if (image.channels() == 1) {
        return true;
    }
    const std::span<const std::uint16_t> samples = image.samples();
    for (std::size_t i = 0; i < samples.size(); i += 3) {
        if (samples[i] != samples[i + 1] || samples[i] != samples[i + 2]) {
            return false;
        }
    }
    return true;
}

bool isGrayOnly(const Bitmap32& image) {
    // Pixels kept as gray bytes need no scan, and reading them through pixels() would first make
    // their Color32 rows.
    if (image.isGray()) {
        return true;
    }
    return std::all_of(image.pixels().begin(), image.pixels().end(), [](Color32 pixel) {
        return redOf(pixel) == greenOf(pixel) && redOf(pixel) == blueOf(pixel);
    });
}

Image16 withGrayAsOneChannel(Image16 image) {
    if (image.channels() == 1 || !isGrayOnly(image)) {
        return image;
    }
    Image16 gray(image.width(), image.height(), 1);
    gray.setSourceBits(image.sourceBits());
    const std::span<const std::uint16_t> samples = image.samples();
    std::span<std::uint16_t> graySamples = gray.samples();
    for (std::size_t i = 0; i < graySamples.size(); ++i) {
        graySamples[i] = samples[i * 3];
    }
    return gray;
}

}  // namespace pyrelume

/*
 * Redraws a picture so that the ellipse fitted to a disk becomes a circle whose radius is the
 * ellipse's major semi-axis. Both roundDisk overloads make a result of the input's size and hand
 * it to one resampler, which walks the output pixels and asks Squeeze where in the input each
 * takes its value from, so the result has no holes. roundedCircle gives the outline that matches
 * the redrawn disk.
 */
#include "disk/round_disk.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace pyrelume {

namespace {

// Where an output pixel takes its value from: centre + M (p - centre), with M squeezing the
// direction of the minor axis (n) by minor / major and leaving the major axis alone.
struct Squeeze {
    double centerX, centerY;
    double normalX, normalY;  // unit vector along the minor axis
    double factor;            // minor / major - 1

    explicit Squeeze(const EllipseFit& e)
        : centerX(e.centerX),
          centerY(e.centerY),
          normalX(-std::sin(e.angle)),
          normalY(std::cos(e.angle)),
          factor(e.minor / e.major - 1) {}

    void source(double x, double y, double& sx, double& sy) const {
        const double dx = x - centerX, dy = y - centerY;
        // With major 100 and minor 98 the factor is -0.02: an output pixel 100 from the centre
        // along the minor axis reads from 98, which lies on the ellipse.
        const double along = (dx * normalX + dy * normalY) * factor;
        sx = x + along * normalX;
        sy = y + along * normalY;
    }
};

// Bilinear resampling of interleaved samples, `channels` a pixel.
template <typename Sample>
void squeezeSamples(const Sample* source, Sample* target, int width, int height, int channels,
                    const Squeeze& squeeze) {
    const auto at = [&](int x, int y, int c) {
        return static_cast<double>(
            source[(static_cast<std::size_t>(y) * width + x) * channels + c]);
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            Sample* out = target + (static_cast<std::size_t>(y) * width + x) * channels;
            double sx = 0, sy = 0;
            squeeze.source(x, y, sx, sy);
            // Half a pixel beyond the outer pixel centres still counts as inside. The negated test
            // also sends NaN coordinates here, before the casts to int.
            if (!(sx >= -0.5 && sx <= width - 0.5 && sy >= -0.5 && sy <= height - 0.5)) {
                std::fill(out, out + channels, Sample{0});
                continue;
            }
            sx = std::clamp(sx, 0.0, width - 1.0);
            sy = std::clamp(sy, 0.0, height - 1.0);
            // Stopping at width - 2 keeps a right-hand neighbour: with width 100 and sx 99, x0 is
            // 98 and fx is 1, so column 99 counts in full. A single column gives x0 = x1 = 0.
            const int x0 = std::min(static_cast<int>(sx), width - 2 < 0 ? 0 : width - 2);
            const int y0 = std::min(static_cast<int>(sy), height - 2 < 0 ? 0 : height - 2);
            const int x1 = std::min(x0 + 1, width - 1), y1 = std::min(y0 + 1, height - 1);
            const double fx = sx - x0, fy = sy - y0;
            for (int c = 0; c < channels; ++c) {
                const double top = at(x0, y0, c) + (at(x1, y0, c) - at(x0, y0, c)) * fx;
                const double bottom = at(x0, y1, c) + (at(x1, y1, c) - at(x0, y1, c)) * fx;
                // The cast truncates, so adding 0.5 rounds to nearest; a mix of samples never
                // exceeds their largest, so 255.5 at most becomes 255 in a byte.
                out[c] = static_cast<Sample>(top + (bottom - top) * fy + 0.5);
            }
        }
    }
}

}  // namespace

Bitmap32 roundDisk(const Bitmap32& image, const EllipseFit& ellipse) {
    Bitmap32 result(image.width(), image.height());
    // A Color32 is four bytes, each interpolated on its own.
    squeezeSamples(reinterpret_cast<const std::uint8_t*>(image.pixels().data()),
                   reinterpret_cast<std::uint8_t*>(result.pixels().data()), image.width(),
                   image.height(), 4, Squeeze(ellipse));
    return result;
}

Image16 roundDisk(const Image16& image, const EllipseFit& ellipse) {
    Image16 result(image.width(), image.height(), image.channels());
    // The constructor receives only the size and channels, so the source depth is carried over
    // separately.
    result.setSourceBits(image.sourceBits());
    squeezeSamples(image.samples().data(), result.samples().data(), image.width(), image.height(),
                   image.channels(), Squeeze(ellipse));
    return result;
}

CircleFit roundedCircle(const EllipseFit& ellipse) {
    return {ellipse.centerX, ellipse.centerY, ellipse.major};
}

}  // namespace pyrelume

#include "disk/orientation.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <numbers>
#include <vector>

#include "image/bitmap32.h"
#include "image/image16_convert.h"

namespace pyrelume {
namespace {

// Four samples worked on at once: the compiler's vectors (SSE on x86-64, NEON on ARM), as the
// inner loop of the turn runs for every channel of every pixel of every result of a night.
// Single precision holds a 16-bit sample's sum of sixteen weighted neighbours to well under a
// level.
using Lanes = float __attribute__((vector_size(16)));
using IntLanes = std::int32_t __attribute__((vector_size(16)));

// Catmull-Rom weights for the four samples around a position t past the second.
inline Lanes cubicWeights(float t) {
    const Lanes cubic{-0.5f, 1.5f, -1.5f, 0.5f};
    const Lanes square{1.0f, -2.5f, 2.0f, -0.5f};
    const Lanes linear{-0.5f, 0.0f, 0.5f, 0.0f};
    const Lanes constant{0.0f, 1.0f, 0.0f, 0.0f};
    return ((cubic * t + square) * t + linear) * t + constant;
}

// A picture's samples as the view reads them: rows of `Sample`, a pixel `Stride` samples long,
// a channel `offsets[c]` samples into its pixel, each sample `widen` times short of 16 bits.
// An Image16 is read as it is, a Bitmap32's bytes in place (a gray one's byte, a colour one's
// red, green and blue), so that no picture is copied or widened whole, and the inner loop asks
// no question of the picture: the rows are looked up once, the stride is known to the compiler.
template <typename Sample, int Stride>
struct SampleRows {
    std::vector<const Sample*> rows{};
    int width = 0;
    int channels = 1;
    std::array<int, 3> offsets{0, 1, 2};
    float widen = 1;

    int height() const { return static_cast<int>(rows.size()); }
    double at(int x, int y, int channel) const {
        return rows[static_cast<std::size_t>(y)]
                   [x * Stride + offsets[static_cast<std::size_t>(channel)]];
    }
};

template <int Stride>
SampleRows<std::uint16_t, Stride> samplesOf(const Image16& image) {
    SampleRows<std::uint16_t, Stride> samples{.width = image.width(), .channels = image.channels()};
    for (int y = 0; y < image.height(); ++y) {
        samples.rows.push_back(image.row(y));
    }
    return samples;
}

SampleRows<std::uint8_t, 1> grayBytesOf(const Bitmap32& image) {
    SampleRows<std::uint8_t, 1> samples{.width = image.width(), .widen = 257};
    for (int y = 0; y < image.height(); ++y) {
        samples.rows.push_back(image.grayRow(y));
    }
    return samples;
}

// A colour bitmap's red, green and blue bytes, or its blue alone (`channels` 1) for one whose
// three are equal everywhere: a grey picture kept in colour, turned once rather than thrice.
SampleRows<std::uint8_t, 4> colourBytesOf(const Bitmap32& image, int channels) {
    // Color32 is 0xAARRGGBB: red, green and blue lie 16, 8 and 0 bits up, which in memory is
    // bytes 2, 1 and 0 of the pixel on a little-endian machine and 1, 2 and 3 on a big one.
    constexpr bool little = std::endian::native == std::endian::little;
    const std::array<int, 3> redGreenBlue = little ? std::array{2, 1, 0} : std::array{1, 2, 3};
    SampleRows<std::uint8_t, 4> samples{
        .width = image.width(),
        .channels = channels,
        .offsets = channels == 1 ? std::array{redGreenBlue[2], 0, 0} : redGreenBlue,
        .widen = 257};
    for (int y = 0; y < image.height(); ++y) {
        samples.rows.push_back(reinterpret_cast<const std::uint8_t*>(image.row(y)));
    }
    return samples;
}

// Where the four columns around a position lie in a row: side by side inside the picture (known
// to the compiler, so their offsets are constants), or repeating the edge pixel beyond it.
template <int Stride>
struct AdjacentColumns {
    constexpr int operator[](std::size_t k) const { return static_cast<int>(k) * Stride; }
};
using ClampedColumns = std::array<int, 4>;

template <typename Sample, typename Columns>
inline Lanes lanesOf(const Sample* row, const Columns& columns) {
    const IntLanes values{row[columns[0]], row[columns[1]], row[columns[2]], row[columns[3]]};
    return __builtin_convertvector(values, Lanes);
}

// Every channel of the 4 x 4 samples from `rows` at `columns` weighted, each held within its
// four nearest samples so that a sharp limb rings neither up nor down.
template <typename Sample, int Stride, typename Columns>
inline void weigh(const SampleRows<Sample, Stride>& source,
                  const std::array<const Sample*, 4>& rows, const Columns& columns, Lanes wx,
                  Lanes wy, std::uint16_t* out) {
    for (int c = 0; c < source.channels; ++c) {
        const int channel = source.offsets[static_cast<std::size_t>(c)];
        const Lanes above = lanesOf(rows[1] + channel, columns);
        const Lanes below = lanesOf(rows[2] + channel, columns);
        const Lanes weighted = (lanesOf(rows[0] + channel, columns) * wy[0] + above * wy[1] +
                                below * wy[2] + lanesOf(rows[3] + channel, columns) * wy[3]) *
                               wx;
        const float sum = (weighted[0] + weighted[1]) + (weighted[2] + weighted[3]);
        const float low = std::min(std::min(above[1], above[2]), std::min(below[1], below[2]));
        const float high = std::max(std::max(above[1], above[2]), std::max(below[1], below[2]));
        // Never below zero, so adding a half and truncating rounds to the nearest.
        out[c] = static_cast<std::uint16_t>(std::clamp(sum, low, high) * source.widen + 0.5f);
    }
}

// The interpolated sample of every channel at a real position inside the source, (x0, y0) the
// pixel it lies in.
template <typename Sample, int Stride>
void interpolate(const SampleRows<Sample, Stride>& source, double x, double y, int x0, int y0,
                 std::uint16_t* out) {
    const Lanes wx = cubicWeights(static_cast<float>(x - x0));
    const Lanes wy = cubicWeights(static_cast<float>(y - y0));
    std::array<const Sample*, 4> rows;
    if (x0 >= 1 && y0 >= 1 && x0 + 2 < source.width && y0 + 2 < source.height()) {
        for (std::size_t k = 0; k < 4; ++k) {
            rows[k] = source.rows[static_cast<std::size_t>(y0) - 1 + k] + (x0 - 1) * Stride;
        }
        weigh(source, rows, AdjacentColumns<Stride>{}, wx, wy, out);
        return;
    }
    ClampedColumns columns;
    for (std::size_t k = 0; k < 4; ++k) {
        const int offset = static_cast<int>(k) - 1;
        columns[k] = std::clamp(x0 + offset, 0, source.width - 1) * Stride;
        rows[k] =
            source.rows[static_cast<std::size_t>(std::clamp(y0 + offset, 0, source.height() - 1))];
    }
    weigh(source, rows, columns, wx, wy, out);
}

// The median of the samples of `channel` along the source's four edges, 16 bits deep.
template <typename Sample, int Stride>
double borderMedian(const SampleRows<Sample, Stride>& source, int channel) {
    std::vector<double> border;
    const int width = source.width;
    const int height = source.height();
    for (int x = 0; x < width; ++x) {
        border.push_back(source.at(x, 0, channel));
        border.push_back(source.at(x, height - 1, channel));
    }
    for (int y = 0; y < height; ++y) {
        border.push_back(source.at(0, y, channel));
        border.push_back(source.at(width - 1, y, channel));
    }
    const auto middle = border.begin() + static_cast<std::ptrdiff_t>(border.size() / 2);
    std::nth_element(border.begin(), middle, border.end());
    return *middle * source.widen;
}

// How many source pixels a side the turn first averages into one. Shrinking a picture by 1.5 or
// more, a bicubic samples fine structure too sparsely and shows it as false patterns, which
// shimmer from frame to frame in a movie; blocks of about an output pixel's width leave the
// bicubic at most a quarter to shrink or stretch.
int blockSideFor(const OrientedView& view) {
    const double scale = 2 * view.halfWidth / view.side;
    return scale < 1.5 ? 1 : static_cast<int>(std::floor(scale + 0.5));
}

// The mean of every `block` x `block` square of the source, 16 bits deep; the squares along the
// right and bottom edges hold what of them lies inside.
template <typename Sample, int Stride>
Image16 blockMeans(const SampleRows<Sample, Stride>& source, int block, int sourceBits) {
    const int width = (source.width + block - 1) / block;
    const int height = (source.height() + block - 1) / block;
    const int channels = source.channels;
    Image16 means(width, height, channels);
    means.setSourceBits(sourceBits);
    // Each column's sum over a band of `block` rows first, then the band's squares from those.
    std::vector<std::uint32_t> columnSums(static_cast<std::size_t>(source.width));
    for (int v = 0; v < height; ++v) {
        const int top = v * block;
        const int bottom = std::min(top + block, source.height());
        std::uint16_t* out = means.row(v);
        for (int c = 0; c < channels; ++c) {
            std::fill(columnSums.begin(), columnSums.end(), 0);
            const int offset = source.offsets[static_cast<std::size_t>(c)];
            // Restricted, so that the compiler knows the sums are not the samples' bytes and
            // adds many columns at once.
            std::uint32_t* __restrict sums = columnSums.data();
            for (int y = top; y < bottom; ++y) {
                const Sample* __restrict row = source.rows[static_cast<std::size_t>(y)] + offset;
                for (int x = 0; x < source.width; ++x) {
                    sums[x] += row[x * Stride];
                }
            }
            for (int u = 0; u < width; ++u) {
                const int left = u * block;
                const int right = std::min(left + block, source.width);
                std::uint64_t sum = 0;
                for (int x = left; x < right; ++x) {
                    sum += columnSums[static_cast<std::size_t>(x)];
                }
                const double scale =
                    source.widen / static_cast<double>((right - left) * (bottom - top));
                out[static_cast<std::size_t>(u) * channels + c] =
                    static_cast<std::uint16_t>(static_cast<double>(sum) * scale + 0.5);
            }
        }
    }
    return means;
}

template <typename Sample, int Stride>
Image16 orientSamples(const SampleRows<Sample, Stride>& source, const OrientedView& view,
                      int sourceBits) {
    const int rows = view.rows > 0 ? view.rows : view.side;
    checkImageSize(view.side, rows);
    const int channels = source.channels;
    const bool empty = source.width == 0 || source.height() == 0 || view.side == 0;
    if (const int block = empty ? 1 : blockSideFor(view); block > 1) {
        // The view of the block means that covers what this view covers: a block's centre lies
        // (block - 1) / 2 source pixels past its first pixel.
        OrientedView coarse = view;
        coarse.centreX = (view.centreX - (block - 1) / 2.0) / block;
        coarse.centreY = (view.centreY - (block - 1) / 2.0) / block;
        coarse.halfWidth = view.halfWidth / block;
        return orientView(blockMeans(source, block, sourceBits), coarse);
    }
    Image16 result(view.side, rows, channels, view.background);
    result.setSourceBits(sourceBits);
    if (empty) {
        return result;
    }
    const double scale = 2 * view.halfWidth / view.side;  // source pixels an output pixel
    const double angle = view.clockwiseDegrees * std::numbers::pi / 180;
    const double cosine = std::cos(angle);
    const double sine = std::sin(angle);
    const double middleX = (view.side - 1) / 2.0;
    const double middleY = (rows - 1) / 2.0;
    const bool mirrorX = view.flip == Flip::Horizontal || view.flip == Flip::Both;
    const bool mirrorY = view.flip == Flip::Vertical || view.flip == Flip::Both;
    std::array<std::uint16_t, 3> sky{view.background, view.background, view.background};
    for (int c = 0; view.fillWithSky && c < channels; ++c) {
        sky[static_cast<std::size_t>(c)] =
            static_cast<std::uint16_t>(std::lround(borderMedian(source, c)));
    }
    for (int v = 0; v < rows; ++v) {
        std::uint16_t* row = result.row(v);
        for (int u = 0; u < view.side; ++u, row += channels) {
            // Undo the turn (y grows downwards), then the mirrors, about the disk's centre.
            const double dx = (u - middleX) * scale;
            const double dy = (v - middleY) * scale;
            const double sx = dx * cosine + dy * sine;
            const double sy = -dx * sine + dy * cosine;
            const double x = view.centreX + (mirrorX ? -sx : sx);
            const double y = view.centreY + (mirrorY ? -sy : sy);
            const int x0 = static_cast<int>(std::floor(x));
            const int y0 = static_cast<int>(std::floor(y));
            if (x0 < 0 || y0 < 0 || x0 >= source.width || y0 >= source.height()) {
                std::copy_n(sky.begin(), channels, row);
            } else {
                interpolate(source, x, y, x0, y0, row);
            }
        }
    }
    return result;
}

}  // namespace

ViewPoint viewPointOf(const OrientedView& view, double x, double y) {
    const int rows = view.rows > 0 ? view.rows : view.side;
    const double scale = 2 * view.halfWidth / view.side;
    const double angle = view.clockwiseDegrees * std::numbers::pi / 180;
    const bool mirrorX = view.flip == Flip::Horizontal || view.flip == Flip::Both;
    const bool mirrorY = view.flip == Flip::Vertical || view.flip == Flip::Both;
    const double sx = mirrorX ? view.centreX - x : x - view.centreX;
    const double sy = mirrorY ? view.centreY - y : y - view.centreY;
    const double dx = sx * std::cos(angle) - sy * std::sin(angle);
    const double dy = sx * std::sin(angle) + sy * std::cos(angle);
    return {(view.side - 1) / 2.0 + dx / scale, (rows - 1) / 2.0 + dy / scale};
}

Image16 orientView(const Image16& source, const OrientedView& view) {
    return source.channels() == 1 ? orientSamples(samplesOf<1>(source), view, source.sourceBits())
                                  : orientSamples(samplesOf<3>(source), view, source.sourceBits());
}

Image16 orientView(const Bitmap32& source, const OrientedView& view) {
    if (source.isGray()) {
        return orientSamples(grayBytesOf(source), view, 8);
    }
    return orientSamples(colourBytesOf(source, isGrayOnly(source) ? 1 : 3), view, 8);
}

}  // namespace pyrelume

/*
 * Carries pictures between 16-bit images and float samples, reads them at fractional positions and
 * measures their fine detail cell by cell. Both samplers take their weights from one cubic helper
 * and clamp row and column indices to the picture, which is how its edge gets repeated. They write
 * into a buffer the caller has sized, and need a source of at least one pixel for the clamping
 * bounds to hold. No state is kept between calls.
 */
#include "stack/planes.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace pyrelume::stacking {

namespace {

// Weights for the samples at -1, 0, 1 and 2 from the whole position, for a fraction from 0 up to
// 1. They add up to 1, so flat areas keep their level: 0 gives 0, 1, 0, 0 and 0.5 gives -0.0625,
// 0.5625, 0.5625, -0.0625. The negative outer weights can push a result below 0 or above 1 beside
// a sharp edge.
inline std::array<float, 4> catmullRom(double fraction) {
    const auto t = static_cast<float>(fraction);
    const float t2 = t * t;
    const float t3 = t2 * t;
    return {-0.5f * t3 + t2 - 0.5f * t, 1.5f * t3 - 2.5f * t2 + 1, -1.5f * t3 + 2 * t2 + 0.5f * t,
            0.5f * t3 - 0.5f * t2};
}

}  // namespace

Planes luminanceOf(const Image16& frame) {
    Planes result(frame.width(), frame.height(), 1);
    const int channels = frame.channels();
    // One factor does both the averaging over channels and the scaling to 0 to 1; three full
    // channels sum to 196605, which a float still holds exactly.
    const float scale = 1.0f / (65535.0f * static_cast<float>(channels));
    const std::span<const std::uint16_t> samples = frame.samples();
    for (std::size_t i = 0; i < result.samples.size(); ++i) {
        float sum = 0;
        for (int c = 0; c < channels; ++c) {
            sum += samples[i * channels + c];
        }
        result.samples[i] = sum * scale;
    }
    return result;
}

Planes planesOf(const Image16& frame) {
    Planes result(frame.width(), frame.height(), frame.channels());
    const std::span<const std::uint16_t> samples = frame.samples();
    std::transform(samples.begin(), samples.end(), result.samples.begin(),
                   [](std::uint16_t v) { return static_cast<float>(v) * (1.0f / 65535.0f); });
    return result;
}

Image16 image16Of(const Planes& planes) {
    Image16 image(planes.width, planes.height, planes.channels);
    std::transform(
        planes.samples.begin(), planes.samples.end(), image.samples().begin(), [](float v) {
            // Rounding and clamping happen before the narrowing, so an overshoot saturates instead
            // of wrapping round: 0.5 becomes 32768, -0.01 becomes 0 and 1.02 becomes 65535.
            return static_cast<std::uint16_t>(std::clamp(std::lround(v * 65535.0f), 0L, 65535L));
        });
    return image;
}

void sampleShifted(const Planes& source, double dx, double dy, int x0, int y0, int w, int h,
                   float* out) {
    const int c = source.channels;
    const double fx = std::floor(dx);
    const double fy = std::floor(dy);
    if (fx == dx && fy == dy) {
        // A whole pixel's shift: the samples as they are, the edge repeated beyond.
        const std::size_t rowLength = static_cast<std::size_t>(w) * c;
        for (int y = 0; y < h; ++y) {
            const float* row =
                source.row(std::clamp(y0 + y + static_cast<int>(fy), 0, source.height - 1));
            float* o = out + rowLength * y;
            const int first = x0 + static_cast<int>(fx);
            // When the whole span lies inside the source, one copy serves the row; otherwise the
            // columns are clamped pixel by pixel below.
            if (first >= 0 && first + w <= source.width) {
                std::copy(row + std::size_t(first) * c, row + std::size_t(first + w) * c, o);
                continue;
            }
            for (int x = 0; x < w; ++x) {
                const float* from =
                    row + std::size_t(std::clamp(first + x, 0, source.width - 1)) * c;
                std::copy(from, from + c, o + std::size_t(x) * c);
            }
        }
        return;
    }
    // Since fx is a floor, the fraction is never negative: a dx of -0.25 gives fx = -1 and a
    // fraction of 0.75.
    const std::array<float, 4> wx = catmullRom(dx - fx);
    const std::array<float, 4> wy = catmullRom(dy - fy);
    // The four weights begin one sample before the whole position, hence the -1 here and in iy.
    const int ix = x0 + static_cast<int>(fx) - 1;
    const int iy = y0 + static_cast<int>(fy) - 1;
    // The columns each output column reads, clamped to the frame once.
    std::vector<int> columns(static_cast<std::size_t>(w + 3));
    for (int i = 0; i < w + 3; ++i) {
        // Output column x reads entries x to x + 3, so w columns need w + 3 entries. They are
        // stored as sample offsets, already multiplied by the channel count.
        columns[i] = std::clamp(ix + i, 0, source.width - 1) * c;
    }
    std::vector<float> rows(static_cast<std::size_t>(w) * c * 4);
    const auto filterRow = [&](int y, float* into) {
        const float* row = source.row(std::clamp(y, 0, source.height - 1));
        for (int x = 0; x < w; ++x) {
            for (int k = 0; k < c; ++k) {
                into[x * c + k] = wx[0] * row[columns[x] + k] + wx[1] * row[columns[x + 1] + k] +
                                  wx[2] * row[columns[x + 2] + k] + wx[3] * row[columns[x + 3] + k];
            }
        }
    };
    const std::size_t rowLength = static_cast<std::size_t>(w) * c;
    // A ring of the four filtered rows the current output row needs.
    for (int j = 0; j < 3; ++j) {
        // The first three rows are filtered ahead, so that the loop below adds one new row per
        // output row instead of filtering four.
        filterRow(iy + j, rows.data() + rowLength * j);
    }
    for (int y = 0; y < h; ++y) {
        // The new row overwrites the one no longer needed. At y = 1 the row iy + 4 goes into slot
        // 0, and r0 to r3 then read slots 1, 2, 3, 0, which keeps them in top-to-bottom order for
        // wy.
        filterRow(iy + y + 3, rows.data() + rowLength * ((y + 3) % 4));
        const float* r0 = rows.data() + rowLength * (y % 4);
        const float* r1 = rows.data() + rowLength * ((y + 1) % 4);
        const float* r2 = rows.data() + rowLength * ((y + 2) % 4);
        const float* r3 = rows.data() + rowLength * ((y + 3) % 4);
        float* o = out + rowLength * y;
        for (std::size_t i = 0; i < rowLength; ++i) {
            o[i] = wy[0] * r0[i] + wy[1] * r1[i] + wy[2] * r2[i] + wy[3] * r3[i];
        }
    }
}

void samplePixel(const Planes& source, double x, double y, float* out) {
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    const std::array<float, 4> wx = catmullRom(x - fx);
    const std::array<float, 4> wy = catmullRom(y - fy);
    const int c = source.channels;
    const int left = static_cast<int>(fx) - 1;
    const int top = static_cast<int>(fy) - 1;
    std::array<int, 4> columns;
    std::array<const float*, 4> rows;
    // With all 4 x 4 samples inside the picture the clamping is skipped; the indices come out the
    // same either way.
    const bool inside = left >= 0 && top >= 0 && left + 3 < source.width && top + 3 < source.height;
    for (int i = 0; i < 4; ++i) {
        columns[i] = (inside ? left + i : std::clamp(left + i, 0, source.width - 1)) * c;
        rows[i] = source.row(inside ? top + i : std::clamp(top + i, 0, source.height - 1));
    }
    for (int k = 0; k < c; ++k) {
        float sum = 0;
        for (int j = 0; j < 4; ++j) {
            const float* row = rows[j] + k;
            sum += wy[j] * (wx[0] * row[columns[0]] + wx[1] * row[columns[1]] +
                            wx[2] * row[columns[2]] + wx[3] * row[columns[3]]);
        }
        out[k] = sum;
    }
}

std::vector<float> detailOfCells(const Planes& luminance, int cell, int& columns, int& rows) {
    const int bw = luminance.width / 2;
    const int bh = luminance.height / 2;
    // Rounded up, so a partial cell at the right or bottom gets its own entry: a width of 100 with
    // cells of 40 gives 3 columns. Such a cell sums fewer pixels, so its value compares with the
    // same cell of another frame, not with its full neighbours.
    columns = (luminance.width + cell - 1) / cell;
    rows = (luminance.height + cell - 1) / cell;
    std::vector<float> binned(static_cast<std::size_t>(bw) * bh);
    for (int y = 0; y < bh; ++y) {
        const float* a = luminance.row(2 * y);
        const float* b = luminance.row(2 * y + 1);
        for (int x = 0; x < bw; ++x) {
            binned[std::size_t(y) * bw + x] = a[2 * x] + a[2 * x + 1] + b[2 * x] + b[2 * x + 1];
        }
    }
    std::vector<float> cells(static_cast<std::size_t>(columns) * rows, 0.0f);
    const int half = cell / 2;
    // The outermost binned pixels lack a neighbour and are left out; with fewer than three binned
    // rows or columns the cells stay zero.
    for (int y = 1; y + 1 < bh; ++y) {
        const float* up = binned.data() + std::size_t(y - 1) * bw;
        const float* mid = binned.data() + std::size_t(y) * bw;
        const float* down = binned.data() + std::size_t(y + 1) * bw;
        float* cellRow = cells.data() + std::size_t(y / half) * columns;
        for (int x = 1; x + 1 < bw; ++x) {
            // Flat areas and even slopes give zero here, while a lone binned pixel 1 above its
            // surroundings gives -4, adding 16 to its cell.
            const float laplacian = up[x] + down[x] + mid[x - 1] + mid[x + 1] - 4 * mid[x];
            cellRow[x / half] += laplacian * laplacian;
        }
    }
    return cells;
}

}  // namespace pyrelume::stacking

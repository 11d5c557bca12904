/*
 * Limits the dark overshoot and bright rims that sharpening can leave beside a bright area. One
 * part finds a flat, clipped top and gives its samples weight 0 for the deconvolution. The other
 * marks the darker samples near bright ones and takes a floor and a ceiling for them from the
 * observation's own neighbourhood. Everywhere else the bounds are infinite, so the same clamp can
 * run over the whole picture without changing those samples.
 */
#include "sharpen/ringing_guard.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "sharpen/gaussian_blur.h"
#include "sharpen/parallel_rows.h"

namespace pyrelume {
namespace {

// As a share of the top: with a top of 1.0, samples from 0.998 up count as clipped.
constexpr float kClippedTolerance = 0.002f;
// A clipped disk has at least this many samples at the top; a frame whose top is a few
// noisy pixels has not.
constexpr std::size_t kSmallestPlateau = 25;
constexpr float kBrightFraction = 0.5f;

float topOf(const Plane& plane) {
    return plane.samples.empty() ? 0.0f
                                 : *std::max_element(plane.samples.begin(), plane.samples.end());
}

// Whether each sample has a marked one within `reach` along rows and then along columns:
// a square dilation, by running counts so its cost does not grow with the reach.
std::vector<std::uint8_t> dilateSquare(const std::vector<std::uint8_t>& marked, int width,
                                       int height, int reach) {
    std::vector<std::uint8_t> across(marked.size());
    std::vector<std::uint8_t> result(marked.size());
    // The count covers the marked samples from i - reach to i + reach. With reach 2, samples 0 and
    // 1 are counted ahead, sample 2 enters at i = 0, and sample 0 leaves at i = 3.
    auto dilateLine = [reach](auto read, auto write, int length) {
        int count = 0;
        // The smaller of the two keeps a line shorter than the reach from being read past its end.
        for (int i = 0; i < std::min(reach, length); ++i) {
            count += read(i);
        }
        for (int i = 0; i < length; ++i) {
            if (i + reach < length) {
                count += read(i + reach);
            }
            if (i - reach - 1 >= 0) {
                count -= read(i - reach - 1);
            }
            write(i, count > 0);
        }
    };
    for (int y = 0; y < height; ++y) {
        const std::size_t start = static_cast<std::size_t>(y) * width;
        dilateLine([&](int x) { return marked[start + x]; },
                   [&](int x, bool on) { across[start + x] = on; }, width);
    }
    // Reading the row pass's result, not the marks, is what makes the area a square: with reach 2,
    // a mark at (0, 0) also sets (2, 2).
    for (int x = 0; x < width; ++x) {
        auto at = [&](int y) { return static_cast<std::size_t>(y) * width + x; };
        dilateLine([&](int y) { return across[at(y)]; },
                   [&](int y, bool on) { result[at(y)] = on; }, height);
    }
    return result;
}

// out[x] = the extreme of out[x] and every lines[i][x]: one pass across rows or along a row
// (lines shifted by i), as the blur does it, so the loop vectorises.
template <typename Pick>
void pickAcross(float* __restrict out, const std::vector<const float*>& lines, int count,
                Pick pick) {
    for (const float* line : lines) {
        for (int x = 0; x < count; ++x) {
            out[x] = pick(out[x], line[x]);
        }
    }
}

// The least (or greatest) sample within `radius` across rows and then along them, edges
// repeated.
template <typename Pick>
Plane squareExtreme(const Plane& source, int radius, int jobs, Pick pick) {
    Plane result(source.width, source.height);
    const int width = source.width;
    forEachRowBand(source.height, jobs, [&](int firstRow, int endRow) {
        // The extra samples at both ends let the shifted lines below run past the row's ends.
        std::vector<float> padded(static_cast<std::size_t>(width) + 2 * radius);
        float* line = padded.data() + radius;
        std::vector<const float*> lines;
        for (int y = firstRow; y < endRow; ++y) {
            lines.clear();
            for (int i = 1; i <= radius; ++i) {
                lines.push_back(source.row(std::max(y - i, 0)));
                lines.push_back(source.row(std::min(y + i, source.height - 1)));
            }
            std::copy_n(source.row(y), width, line);
            pickAcross(line, lines, width, pick);
            // Filled only after the pass across rows, so that the padding repeats that pass's
            // extremes and not the source's samples.
            std::fill(padded.begin(), padded.begin() + radius, line[0]);
            std::fill(padded.end() - radius, padded.end(), line[width - 1]);
            lines.clear();
            for (int i = 1; i <= radius; ++i) {
                lines.push_back(line - i);
                lines.push_back(line + i);
            }
            // The shifted lines still read the padded row, so the result goes elsewhere; picking
            // in place would carry an extreme further than the radius.
            float* out = result.row(y);
            std::copy_n(line, width, out);
            pickAcross(out, lines, width, pick);
        }
    });
    return result;
}

float lesser(float a, float b) {
    return std::min(a, b);
}
float greater(float a, float b) {
    return std::max(a, b);
}

}  // namespace

std::optional<Plane> clippedSampleWeights(const Plane& observed) {
    const float top = topOf(observed);
    // An empty plane also ends here, since its top is 0.
    if (top <= 0) {
        return std::nullopt;
    }
    const float clippedLevel = top * (1 - kClippedTolerance);
    // Only samples exactly equal to the top are counted, without the tolerance: clipping gives
    // many samples one value, while noisy peaks differ.
    const auto plateau =
        static_cast<std::size_t>(std::count(observed.samples.begin(), observed.samples.end(), top));
    if (plateau < kSmallestPlateau) {
        return std::nullopt;
    }
    Plane weights(observed.width, observed.height);
    std::transform(observed.samples.begin(), observed.samples.end(), weights.samples.begin(),
                   [clippedLevel](float v) { return v >= clippedLevel ? 0.0f : 1.0f; });
    return weights;
}

std::optional<RingingBounds> ringingBounds(const Plane& observed, const GaussianKernel& kernel,
                                           int reach, int jobs) {
    const float top = topOf(observed);
    if (top <= 0) {
        return std::nullopt;
    }
    // With a top of 0.8, samples from 0.4 up are bright.
    const float brightLevel = top * kBrightFraction;
    std::vector<std::uint8_t> bright(observed.samples.size());
    std::transform(observed.samples.begin(), observed.samples.end(), bright.begin(),
                   [brightLevel](float v) { return v >= brightLevel; });
    const std::vector<std::uint8_t> nearBright =
        dilateSquare(bright, observed.width, observed.height, reach);
    // The floor is the least blurred sample within the kernel's whole radius, the ceiling the
    // greatest observed one within a third of it, rounded up: radius 7 gives (7 + 2) / 3 = 3.
    RingingBounds bounds{
        .floor = squareExtreme(gaussianBlur(observed, kernel, jobs), kernel.radius, jobs, lesser),
        .ceiling = squareExtreme(observed, (kernel.radius + 2) / 3, jobs, greater)};
    constexpr float kUnbounded = std::numeric_limits<float>::infinity();
    for (std::size_t i = 0; i < observed.samples.size(); ++i) {
        // Bright samples stay free so that their detail can be sharpened in full; samples beyond
        // the reach are left alone too.
        if (!nearBright[i] || bright[i]) {
            bounds.floor.samples[i] = -kUnbounded;
            bounds.ceiling.samples[i] = kUnbounded;
        }
    }
    return bounds;
}

// Samples are paired by index, so the bounds must come from a picture of the same size.
void clampToBounds(Plane& sharpened, const RingingBounds& bounds) {
    for (std::size_t i = 0; i < sharpened.samples.size(); ++i) {
        sharpened.samples[i] =
            std::clamp(sharpened.samples[i], bounds.floor.samples[i], bounds.ceiling.samples[i]);
    }
}

}  // namespace pyrelume

#include "sharpen/ringing_guard.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "sharpen/gaussian_blur.h"
#include "sharpen/parallel_rows.h"

namespace pyrelume {
namespace {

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
    auto dilateLine = [reach](auto read, auto write, int length) {
        int count = 0;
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
    for (int x = 0; x < width; ++x) {
        auto at = [&](int y) { return static_cast<std::size_t>(y) * width + x; };
        dilateLine([&](int y) { return across[at(y)]; },
                   [&](int y, bool on) { result[at(y)] = on; }, height);
    }
    return result;
}

// The least (or greatest) sample within `radius` along rows, then along columns.
Plane squareExtreme(const Plane& source, int radius, bool greatest, int jobs) {
    auto pick = [greatest](float a, float b) { return greatest ? std::max(a, b) : std::min(a, b); };
    Plane across(source.width, source.height);
    Plane result(source.width, source.height);
    forEachRowBand(source.height, jobs, [&](int firstRow, int endRow) {
        for (int y = firstRow; y < endRow; ++y) {
            const float* in = source.row(y);
            float* out = across.row(y);
            for (int x = 0; x < source.width; ++x) {
                float extreme = in[x];
                for (int i = std::max(0, x - radius); i <= std::min(source.width - 1, x + radius);
                     ++i) {
                    extreme = pick(extreme, in[i]);
                }
                out[x] = extreme;
            }
        }
    });
    forEachRowBand(source.height, jobs, [&](int firstRow, int endRow) {
        for (int y = firstRow; y < endRow; ++y) {
            float* out = result.row(y);
            std::copy_n(across.row(y), source.width, out);
            for (int i = std::max(0, y - radius); i <= std::min(source.height - 1, y + radius);
                 ++i) {
                const float* in = across.row(i);
                for (int x = 0; x < source.width; ++x) {
                    out[x] = pick(out[x], in[x]);
                }
            }
        }
    });
    return result;
}

}  // namespace

std::optional<Plane> clippedSampleWeights(const Plane& observed) {
    const float top = topOf(observed);
    if (top <= 0) {
        return std::nullopt;
    }
    const float clippedLevel = top * (1 - kClippedTolerance);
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
    const float brightLevel = top * kBrightFraction;
    std::vector<std::uint8_t> bright(observed.samples.size());
    std::transform(observed.samples.begin(), observed.samples.end(), bright.begin(),
                   [brightLevel](float v) { return v >= brightLevel; });
    const std::vector<std::uint8_t> nearBright =
        dilateSquare(bright, observed.width, observed.height, reach);
    RingingBounds bounds{
        .floor = squareExtreme(gaussianBlur(observed, kernel, jobs), kernel.radius, false, jobs),
        .ceiling = squareExtreme(observed, (kernel.radius + 2) / 3, true, jobs)};
    constexpr float kUnbounded = std::numeric_limits<float>::infinity();
    for (std::size_t i = 0; i < observed.samples.size(); ++i) {
        if (!nearBright[i] || bright[i]) {
            bounds.floor.samples[i] = -kUnbounded;
            bounds.ceiling.samples[i] = kUnbounded;
        }
    }
    return bounds;
}

void clampToBounds(Plane& sharpened, const RingingBounds& bounds) {
    for (std::size_t i = 0; i < sharpened.samples.size(); ++i) {
        sharpened.samples[i] =
            std::clamp(sharpened.samples[i], bounds.floor.samples[i], bounds.ceiling.samples[i]);
    }
}

}  // namespace pyrelume

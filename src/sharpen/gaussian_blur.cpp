/*
 * Blurs planes with a Gaussian split into a vertical and a horizontal pass, which costs far fewer
 * multiplications than a square kernel. blurRowBand finishes both passes for one row before
 * starting the next, so it needs only two row buffers of its own. gaussianBlur runs it over bands
 * of rows and copies each finished row into a new plane.
 */
#include "sharpen/gaussian_blur.h"

#include <algorithm>
#include <cmath>

#include "sharpen/parallel_rows.h"
#include "vector_clones.h"

namespace pyrelume {
namespace {

// out[x] = w0 centre[x] + sum over i of wi (lower[i][x] + upper[i][x]): one pass of a
// symmetric kernel, across rows (pointers to whole rows) or along a row (pointers shifted by
// i), so both directions share this loop.
PYRELUME_VECTOR_CLONES
void accumulateSymmetric(float* __restrict out, const float* centre, const float* const* lower,
                         const float* const* upper, const float* weights, int radius, int count) {
    const float centreWeight = weights[0];
    for (int x = 0; x < count; ++x) {
        out[x] = centreWeight * centre[x];
    }
    // Entry 0 of lower and upper is never read, since the centre has its own pointer. out must not
    // overlap the inputs, as __restrict promises.
    for (int i = 1; i <= radius; ++i) {
        const float weight = weights[i];
        const float* __restrict below = lower[i];
        const float* __restrict above = upper[i];
        for (int x = 0; x < count; ++x) {
            out[x] += weight * (below[x] + above[x]);
        }
    }
}

}  // namespace

// sigma must be above 0, or the exponent becomes 0/0. For sigma 1 the radius is 3 and the raw
// weights 1, 0.607, 0.135, 0.011 sum to 2.506 over both sides, so weights[0] ends as 0.399.
GaussianKernel gaussianKernel(float sigma) {
    GaussianKernel kernel;
    kernel.radius = static_cast<int>(std::ceil(3 * sigma));
    kernel.weights.resize(kernel.radius + 1);
    float sum = 0;
    for (int i = 0; i <= kernel.radius; ++i) {
        kernel.weights[i] = std::exp(-static_cast<float>(i * i) / (2 * sigma * sigma));
        sum += i == 0 ? kernel.weights[i] : 2 * kernel.weights[i];
    }
    for (float& weight : kernel.weights) {
        weight /= sum;
    }
    return kernel;
}

void blurRowBand(const Plane& source, const GaussianKernel& kernel, int firstRow, int endRow,
                 const BlurredRowSink& sink) {
    const int radius = kernel.radius;
    const int width = source.width;
    std::vector<float> padded(static_cast<std::size_t>(width) + 2 * radius);
    std::vector<float> blurred(width);
    std::vector<const float*> lower(radius + 1);
    std::vector<const float*> upper(radius + 1);
    // line[0] is the first real sample, with radius samples of padding before it and after the
    // last.
    float* line = padded.data() + radius;
    for (int y = firstRow; y < endRow; ++y) {
        for (int i = 1; i <= radius; ++i) {
            lower[i] = source.row(std::max(y - i, 0));
            upper[i] = source.row(std::min(y + i, source.height - 1));
        }
        accumulateSymmetric(line, source.row(y), lower.data(), upper.data(), kernel.weights.data(),
                            radius, width);
        // The padding repeats the vertically blurred ends, so it is filled after the first pass
        // and before the second.
        std::fill(padded.begin(), padded.begin() + radius, line[0]);
        std::fill(padded.end() - radius, padded.end(), line[width - 1]);
        for (int i = 1; i <= radius; ++i) {
            // Shifted pointers make lower[i][x] the sample at x - i. At x = 0 and i = radius that
            // is the first padding sample.
            lower[i] = line - i;
            upper[i] = line + i;
        }
        accumulateSymmetric(blurred.data(), line, lower.data(), upper.data(), kernel.weights.data(),
                            radius, width);
        // The next row overwrites this buffer, so a sink must copy what it wants to keep.
        sink(y, blurred.data());
    }
}

// Bands read source rows beyond their own edges, so the result goes to a separate plane. Each band
// writes only its own rows, so the threads need no lock.
Plane gaussianBlur(const Plane& source, const GaussianKernel& kernel, int jobs) {
    Plane result(source.width, source.height);
    forEachRowBand(source.height, jobs, [&](int firstRow, int endRow) {
        blurRowBand(source, kernel, firstRow, endRow, [&](int y, const float* blurred) {
            std::copy_n(blurred, source.width, result.row(y));
        });
    });
    return result;
}

}  // namespace pyrelume

/*
 * Sharpens a plane by adding back a multiple of its difference from its own Gaussian blur, more
 * weakly where the blurred level lies below the mask's threshold. Bands of rows are shared among
 * the jobs, and they read the source but write to a separate result, so the blur does not pick up
 * sharpened rows.
 */
#include "sharpen/unsharp_mask.h"

#include <algorithm>

#include "sharpen/gaussian_blur.h"
#include "sharpen/parallel_rows.h"
#include "vector_clones.h"

namespace pyrelume {
namespace {

constexpr float kFullScale = 65535;

PYRELUME_VECTOR_CLONES
void addDetail(float* __restrict out, const float* source, const float* blurred, float amount,
               float inverseThresholdLevel, float leastStrength, int count) {
    for (int x = 0; x < count; ++x) {
        // With a threshold of 0.1 the full-strength level is 6553.5, so a blurred value of 3276.75
        // gets strength 0.5.
        const float strength =
            std::min(1.0f, std::max(blurred[x], 0.0f) * inverseThresholdLevel + leastStrength);
        out[x] = source[x] + amount * strength * (source[x] - blurred[x]);
    }
}

}  // namespace

Plane applyUnsharpMask(const Plane& source, const UnsharpMask& mask, int jobs) {
    Plane result(source.width, source.height);
    if (source.width == 0 || source.height == 0) {
        return result;
    }
    const GaussianKernel kernel = gaussianKernel(mask.sigma);
    // Without a threshold, a factor of 0 and a least strength of 1 give full strength everywhere
    // and avoid dividing by zero.
    const bool weakened = mask.threshold > 0;
    const float inverseThresholdLevel = weakened ? 1.0f / (mask.threshold * kFullScale) : 0.0f;
    const float leastStrength = weakened ? 0.0f : 1.0f;
    forEachRowBand(source.height, jobs, [&](int firstRow, int endRow) {
        blurRowBand(source, kernel, firstRow, endRow, [&](int y, const float* blurred) {
            addDetail(result.row(y), source.row(y), blurred, mask.amount, inverseThresholdLevel,
                      leastStrength, source.width);
        });
    });
    return result;
}

}  // namespace pyrelume

#include "sharpen/richardson_lucy.h"

#include <algorithm>
#include <optional>

#include "sharpen/gaussian_blur.h"
#include "sharpen/parallel_rows.h"
#include "vector_clones.h"

namespace pyrelume {
namespace {

constexpr float kSmallestDivisor = 1e-6f;
// Below this much trusted weight within the kernel's reach an update would be noise over
// nothing.
constexpr float kSmallestTrustedWeight = 1e-3f;

PYRELUME_VECTOR_CLONES
void divideObservation(float* __restrict ratio, const float* observed, const float* blurred,
                       const float* weights, int count) {
    if (weights == nullptr) {
        for (int x = 0; x < count; ++x) {
            ratio[x] = observed[x] / std::max(blurred[x], kSmallestDivisor);
        }
        return;
    }
    for (int x = 0; x < count; ++x) {
        ratio[x] = weights[x] * observed[x] / std::max(blurred[x], kSmallestDivisor);
    }
}

PYRELUME_VECTOR_CLONES
void applyCorrection(float* __restrict estimate, const float* correction, const float* normaliser,
                     int count) {
    if (normaliser == nullptr) {
        for (int x = 0; x < count; ++x) {
            estimate[x] *= correction[x];
        }
        return;
    }
    for (int x = 0; x < count; ++x) {
        estimate[x] *=
            normaliser[x] > kSmallestTrustedWeight ? correction[x] / normaliser[x] : 1.0f;
    }
}

PYRELUME_VECTOR_CLONES
void clampBetween(float* __restrict estimate, const float* floor, const float* ceiling, int count) {
    for (int x = 0; x < count; ++x) {
        estimate[x] = std::min(std::max(estimate[x], floor[x]), ceiling[x]);
    }
}

}  // namespace

Plane deconvolveLucyRichardson(const Plane& observed, const LucyRichardson& settings, int jobs,
                               const DeconvolutionConstraints& constraints) {
    const Plane* dataWeights = constraints.dataWeights;
    const GaussianKernel kernel = gaussianKernel(settings.sigma);
    Plane estimate = observed;
    if (observed.width == 0 || observed.height == 0) {
        return estimate;
    }
    std::optional<Plane> normaliser;
    if (dataWeights != nullptr) {
        normaliser = gaussianBlur(*dataWeights, kernel, jobs);
    }
    Plane ratio(observed.width, observed.height);
    const int width = observed.width;
    for (int iteration = 0; iteration < settings.iterations; ++iteration) {
        forEachRowBand(observed.height, jobs, [&](int firstRow, int endRow) {
            blurRowBand(estimate, kernel, firstRow, endRow, [&](int y, const float* blurred) {
                divideObservation(ratio.row(y), observed.row(y), blurred,
                                  dataWeights != nullptr ? dataWeights->row(y) : nullptr, width);
            });
        });
        forEachRowBand(observed.height, jobs, [&](int firstRow, int endRow) {
            blurRowBand(ratio, kernel, firstRow, endRow, [&](int y, const float* blurred) {
                applyCorrection(estimate.row(y), blurred, normaliser ? normaliser->row(y) : nullptr,
                                width);
                if (constraints.floor != nullptr) {
                    clampBetween(estimate.row(y), constraints.floor->row(y),
                                 constraints.ceiling->row(y), width);
                }
            });
        });
    }
    return estimate;
}

}  // namespace pyrelume

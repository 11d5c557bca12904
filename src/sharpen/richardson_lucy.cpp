/*
 * Refines an estimate of the unblurred picture by repeated multiplication. Each iteration blurs
 * the estimate, writes the observation over that blur into the ratio plane, then blurs the ratio
 * and multiplies the estimate by it. The two steps share one Refinement and must alternate in this
 * order, since each reads the plane the other wrote. Samples of weight 0 drop out through the
 * ratio, and a normaliser made once before the loop makes up for them.
 */
#include "sharpen/richardson_lucy.h"

#include <algorithm>
#include <functional>

#include "iteration_count.h"
#include "sharpen/gaussian_blur.h"
#include "sharpen/parallel_rows.h"
#include "vector_clones.h"

namespace pyrelume {
namespace {

// Keeps the division finite where the blurred estimate is zero or negative.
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
    // Dividing by the blurred weights restores the scale: with half the weight in reach and a
    // perfect fit, the correction is 0.5 / 0.5 = 1. Where almost no weight is in reach, the
    // estimate stays as it is.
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

// What stays fixed while the estimate is refined, and the two planes each iteration writes.
struct Refinement {
    // Held by reference, as the constraints are, so both must outlive the run.
    const Plane& observed;
    const GaussianKernel kernel;
    const DeconvolutionConstraints& constraints;
    std::optional<Plane> normaliser;
    int jobs;
    Plane estimate;
    Plane ratio;
};

// The observation divided by the blurred estimate.
void divideByReblurred(Refinement& run) {
    const Plane* weights = run.constraints.dataWeights;
    const int width = run.observed.width;
    // Each band writes only its own rows of the ratio and leaves the estimate alone, which other
    // bands may still be blurring.
    forEachRowBand(run.observed.height, run.jobs, [&](int firstRow, int endRow) {
        blurRowBand(run.estimate, run.kernel, firstRow, endRow, [&](int y, const float* blurred) {
            const float* weightRow = weights != nullptr ? weights->row(y) : nullptr;
            divideObservation(run.ratio.row(y), run.observed.row(y), blurred, weightRow, width);
        });
    });
}

void correctEstimate(Refinement& run) {
    const DeconvolutionConstraints& constraints = run.constraints;
    const int width = run.observed.width;
    forEachRowBand(run.observed.height, run.jobs, [&](int firstRow, int endRow) {
        blurRowBand(run.ratio, run.kernel, firstRow, endRow, [&](int y, const float* blurred) {
            applyCorrection(run.estimate.row(y), blurred,
                            run.normaliser ? run.normaliser->row(y) : nullptr, width);
            // Clamping inside the iteration means the next blur starts from a bounded estimate.
            // The ceiling is read whenever a floor is given, so the two must be set together.
            if (constraints.floor != nullptr) {
                clampBetween(run.estimate.row(y), constraints.floor->row(y),
                             constraints.ceiling->row(y), width);
            }
        });
    });
}

}  // namespace

Deconvolved deconvolveLucyRichardson(const Plane& observed, const LucyRichardson& settings,
                                     int jobs, const DeconvolutionConstraints& constraints,
                                     const std::function<void()>& afterIteration) {
    if (observed.width == 0 || observed.height == 0) {
        return {observed, 0};
    }
    // The estimate starts as the observation, so a count of 0 returns the picture unchanged.
    Refinement run{.observed = observed,
                   .kernel = gaussianKernel(settings.sigma),
                   .constraints = constraints,
                   .normaliser = std::nullopt,
                   .jobs = jobs,
                   .estimate = observed,
                   .ratio = Plane(observed.width, observed.height)};
    if (constraints.dataWeights != nullptr) {
        run.normaliser = gaussianBlur(*constraints.dataWeights, run.kernel, jobs);
    }
    const int iterations =
        settings.iterations
            ? *settings.iterations
            : expectedBestIterations(observed, settings.sigma, constraints.dataWeights,
                                     kLargestAutomaticIterations);
    for (int iteration = 0; iteration < iterations; ++iteration) {
        divideByReblurred(run);
        correctEstimate(run);
        // An exception thrown here ends the loop, and the estimate is lost with it.
        if (afterIteration) {
            afterIteration();
        }
    }
    return {std::move(run.estimate), iterations};
}

}  // namespace pyrelume

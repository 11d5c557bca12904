#include "sharpen/richardson_lucy.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <numeric>
#include <vector>

#include "sharpen/gaussian_blur.h"
#include "sharpen/noise_level.h"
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

double squaredMisfit(const float* observed, const float* blurred, const float* weights, int count) {
    double sum = 0;
    for (int x = 0; x < count; ++x) {
        const double misfit = blurred[x] - observed[x];
        sum += (weights != nullptr ? weights[x] : 1.0) * misfit * misfit;
    }
    return sum;
}

// What stays fixed while the estimate is refined, and the two planes each iteration writes.
struct Refinement {
    const Plane& observed;
    const GaussianKernel kernel;
    const DeconvolutionConstraints& constraints;
    std::optional<Plane> normaliser;
    int jobs;
    Plane estimate;
    Plane ratio;
};

// The observation divided by the blurred estimate; with `rowMisfits`, also each row's
// squared (and weighted) difference between the two.
void divideByReblurred(Refinement& run, std::vector<double>* rowMisfits) {
    const Plane* weights = run.constraints.dataWeights;
    const int width = run.observed.width;
    forEachRowBand(run.observed.height, run.jobs, [&](int firstRow, int endRow) {
        blurRowBand(run.estimate, run.kernel, firstRow, endRow, [&](int y, const float* blurred) {
            const float* weightRow = weights != nullptr ? weights->row(y) : nullptr;
            divideObservation(run.ratio.row(y), run.observed.row(y), blurred, weightRow, width);
            if (rowMisfits != nullptr) {
                (*rowMisfits)[y] = squaredMisfit(run.observed.row(y), blurred, weightRow, width);
            }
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
            if (constraints.floor != nullptr) {
                clampBetween(run.estimate.row(y), constraints.floor->row(y),
                             constraints.ceiling->row(y), width);
            }
        });
    });
}

// The share of the noise that k iterations have fitted into the estimate (its degrees of
// freedom per sample). On a picture smooth on the scale of the blur Richardson-Lucy moves as
// a Landweber iteration of unit step, which after k iterations passes a frequency f of the
// observation with gain 1 - (1 - H(f)^2)^k, H the Gaussian's transfer function; the share is
// the mean of that gain over the frequencies, whatever the frame's size.
class FittedFreedom {
public:
    explicit FittedFreedom(float sigma) {
        // Midpoints of a grid over a quadrant of the frequencies, which are symmetric.
        constexpr int kSteps = 64;
        const double spread = 4 * std::numbers::pi * std::numbers::pi * sigma * sigma;
        for (int j = 0; j < kSteps; ++j) {
            for (int i = 0; i < kSteps; ++i) {
                const double fx = (i + 0.5) / (2 * kSteps);
                const double fy = (j + 0.5) / (2 * kSteps);
                const double squaredGain = std::exp(-spread * (fx * fx + fy * fy));
                keptEachIteration_.push_back(1 - squaredGain);
            }
        }
        unfitted_.assign(keptEachIteration_.size(), 1.0);
    }

    void addIteration() {
        std::transform(unfitted_.begin(), unfitted_.end(), keptEachIteration_.begin(),
                       unfitted_.begin(), std::multiplies<>());
    }

    double share() const {
        return 1 - std::accumulate(unfitted_.begin(), unfitted_.end(), 0.0) / unfitted_.size();
    }

private:
    std::vector<double> keptEachIteration_;  // 1 - H(f)^2
    std::vector<double> unfitted_;           // (1 - H(f)^2)^k
};

// Where to stop without a count. The discrepancy principle (stop once the re-blurred
// estimate is within the noise of the observation) stops far too early on stacked solar
// frames: on synthetic ones its error of the fine structure came out up to a quarter above
// the best count's, and any fixed fraction of the noise that mended one frame broke another.
// Iterating while Stein's unbiased estimate of the predicted error falls lands within a few
// percent of the best count on all of them, with nothing to tune:
//   risk(k) = misfit(k) - noise^2 + 2 noise^2 freedom(k),
// misfit the mean squared difference between the re-blurred estimate and the observation.
// The risk falls smoothly to a single low, so the first rise ends the run, one iteration
// past it. Regularising instead (total variation, Tikhonov) would make more iterations
// harmless but still leave its weight to be chosen from the noise, and cost a pass more.
int refineWhilePredictedErrorFalls(Refinement& run, float sigma,
                                   const std::function<void()>& afterIteration) {
    const Plane* weights = run.constraints.dataWeights;
    const double trusted =
        weights != nullptr ? std::accumulate(weights->samples.begin(), weights->samples.end(), 0.0)
                           : static_cast<double>(run.observed.samples.size());
    const double noiseVariance = std::pow(estimateNoise(run.observed, weights), 2.0);
    FittedFreedom freedom(sigma);
    std::vector<double> rowMisfits(run.observed.height);
    double previousRisk = std::numeric_limits<double>::infinity();
    for (int iterations = 0;; ++iterations) {
        divideByReblurred(run, &rowMisfits);
        const double misfit =
            std::accumulate(rowMisfits.begin(), rowMisfits.end(), 0.0) / std::max(trusted, 1.0);
        const double risk = misfit - noiseVariance + 2 * noiseVariance * freedom.share();
        if (risk >= previousRisk || iterations == kLargestAutomaticIterations) {
            return iterations;
        }
        previousRisk = risk;
        correctEstimate(run);
        freedom.addIteration();
        if (afterIteration) {
            afterIteration();
        }
    }
}

}  // namespace

Deconvolved deconvolveLucyRichardson(const Plane& observed, const LucyRichardson& settings,
                                     int jobs, const DeconvolutionConstraints& constraints,
                                     const std::function<void()>& afterIteration) {
    if (observed.width == 0 || observed.height == 0) {
        return {observed, 0};
    }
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
    if (!settings.iterations) {
        const int iterations = refineWhilePredictedErrorFalls(run, settings.sigma, afterIteration);
        return {std::move(run.estimate), iterations};
    }
    for (int iteration = 0; iteration < *settings.iterations; ++iteration) {
        divideByReblurred(run, nullptr);
        correctEstimate(run);
        if (afterIteration) {
            afterIteration();
        }
    }
    return {std::move(run.estimate), *settings.iterations};
}

}  // namespace pyrelume

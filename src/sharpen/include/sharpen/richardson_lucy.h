#pragma once

#include <functional>
#include <optional>

#include "sharpen/plane.h"

namespace pyrelume {

// Richardson-Lucy deconvolution with a Gaussian point spread function of the given sigma
// (the seeing blur, in pixels), for the given number of iterations or, without one, for the
// count expected to bring the sharpened picture closest to the sharp scene given the frame's
// detail and noise (at most kLargestAutomaticIterations; 0 when no count would help).
struct LucyRichardson {
    float sigma = 2;
    std::optional<int> iterations{};
};

constexpr int kLargestAutomaticIterations = 300;

// The estimate starts at the observation; each iteration blurs it, divides the observation by
// the blurred estimate (never by less than 1e-6), blurs that ratio and multiplies the
// estimate by the result. Edges repeat their samples.
//
// Without a count, the count is chosen before the first iteration from the power spectrum of
// the frame's bright part (see iteration_count.cpp).
//
// Constraints, each optional:
// - dataWeights is 1 where the observation can be trusted and 0 where it cannot (samples
//   clipped at the sensor's top): the ratio is left out there and each update is divided by
//   the blurred weights, so the light a clipped disk spread into the sky is explained by a
//   brighter disk instead of a ring beside it. Where no trusted sample is within reach the
//   estimate keeps its value. Only trusted samples count toward the chosen count.
// - floor and ceiling bound the estimate after every iteration (both or neither), so that a
//   ring that would start to grow is stopped before the next iteration builds on it.
struct DeconvolutionConstraints {
    const Plane* dataWeights = nullptr;
    const Plane* floor = nullptr;
    const Plane* ceiling = nullptr;
};

struct Deconvolved {
    Plane estimate;
    int iterations = 0;  // how many ran: the count asked for, or the one the noise chose
};

// `afterIteration` is called after each iteration and may throw to stop the deconvolution.
Deconvolved deconvolveLucyRichardson(const Plane& observed, const LucyRichardson& settings,
                                     int jobs, const DeconvolutionConstraints& constraints = {},
                                     const std::function<void()>& afterIteration = {});

}  // namespace pyrelume

#pragma once

#include "sharpen/plane.h"

namespace pyrelume {

// Richardson-Lucy deconvolution with a Gaussian point spread function of the given sigma
// (the seeing blur, in pixels).
struct LucyRichardson {
    float sigma = 2;
    int iterations = 0;
};

// The estimate starts at the observation; each iteration blurs it, divides the observation by
// the blurred estimate (never by less than 1e-6), blurs that ratio and multiplies the
// estimate by the result. Edges repeat their samples.
//
// dataWeights, when given, is 1 where the observation can be trusted and 0 where it cannot
// (samples clipped at the sensor's top): the ratio is left out there and each update is
// divided by the blurred weights, so the light a clipped disk spread into the sky is
// explained by a brighter disk instead of a bright ring beside it. Where no trusted sample is
// within reach the estimate keeps its value.
Plane deconvolveLucyRichardson(const Plane& observed, const LucyRichardson& settings, int jobs,
                               const Plane* dataWeights = nullptr);

}  // namespace pyrelume

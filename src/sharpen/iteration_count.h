#pragma once

#include "sharpen/plane.h"

namespace pyrelume {

// The Richardson-Lucy count, 0..largest, at which the sharpened picture is expected to come
// closest to the sharp scene, for a Gaussian blur of the given sigma, judged from the
// frame's power spectrum and noise where the frame is bright (see iteration_count.cpp).
// Samples of weight 0 in `dataWeights` are left out.
int expectedBestIterations(const Plane& observed, float sigma, const Plane* dataWeights,
                           int largest);

}  // namespace pyrelume

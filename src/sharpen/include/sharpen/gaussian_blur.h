#pragma once

#include <functional>
#include <vector>

#include "sharpen/plane.h"

namespace pyrelume {

// A sampled Gaussian of the given sigma over -radius..radius, radius = ceil(3 sigma),
// normalised to a sum of 1. Only the half 0..radius is kept: weights[i] is the weight at
// distance i on either side.
struct GaussianKernel {
    int radius = 0;
    std::vector<float> weights;
};
GaussianKernel gaussianKernel(float sigma);

// Blurs rows firstRow..endRow of source with the kernel, vertically then horizontally,
// repeating the edge samples beyond the picture (so a picture smaller than the kernel is
// blurred as well as it can be), and hands each blurred row to sink(y, row) as soon as it is
// done: steps that need the blurred picture only row by row never store it whole.
using BlurredRowSink = std::function<void(int y, const float* blurred)>;
void blurRowBand(const Plane& source, const GaussianKernel& kernel, int firstRow, int endRow,
                 const BlurredRowSink& sink);

// The whole plane blurred, on up to `jobs` threads.
Plane gaussianBlur(const Plane& source, const GaussianKernel& kernel, int jobs);

}  // namespace pyrelume

#pragma once

#include "sharpen/plane.h"

namespace pyrelume {

// The standard deviation of a frame's noise, in sample units, for frames whose noise is
// white and whose detail the seeing has blurred: measured where no detail is left, at the
// highest frequencies, by the fourth difference across and along the rows (which passes
// those and almost nothing of a picture blurred by a sigma of 1.5 pixels or more). The median
// of its size keeps edges, stars and the limb out of the figure. Samples of weight 0 in
// `dataWeights` (clipped ones) are left out; 0 when fewer than 5 x 5 samples are there.
float estimateNoise(const Plane& observed, const Plane* dataWeights = nullptr);

}  // namespace pyrelume

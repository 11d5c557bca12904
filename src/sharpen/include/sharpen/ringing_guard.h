#pragma once

#include <optional>

#include "sharpen/gaussian_blur.h"
#include "sharpen/plane.h"

namespace pyrelume {

// The weights for deconvolving a frame whose disk is clipped: 0 on the samples within 0.2 %
// of the frame's top, 1 elsewhere. Nothing (no weights needed) unless the top forms a
// plateau, since a frame that merely has a brightest pixel is not clipped.
std::optional<Plane> clippedSampleWeights(const Plane& observed);

// Sharpening makes a bright disk's edge ring: a dark ring in the sky just beyond the limb,
// then a faint bright one. Beside the disk (the samples at least half the frame's top),
// within `reach` pixels of it but not on it, the sharpened picture is held between
//   floor:   the darkest observation within the kernel's radius, smoothed by the kernel
//            (the sky's level, below all but the darkest grain), and
//   ceiling: the brightest raw observation within a third of that radius (which grain
//            reaches anyway, while a ring does not);
// elsewhere the bounds are -infinity and +infinity. Nothing when the frame is black.
struct RingingBounds {
    Plane floor;
    Plane ceiling;
};
std::optional<RingingBounds> ringingBounds(const Plane& observed, const GaussianKernel& kernel,
                                           int reach, int jobs);

void clampToBounds(Plane& sharpened, const RingingBounds& bounds);

}  // namespace pyrelume

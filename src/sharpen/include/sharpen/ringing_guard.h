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
// within `reach` pixels of it but not on it, this holds the sharpened picture, smoothed by
// the kernel, between the darkest smoothed observation within the kernel's radius and the
// smoothed observation itself: sharpening may take the disk's glow away there but neither
// dig below the sky nor add light. The disk itself, and everything away from it, are left
// as they are.
void guardBrightEdges(const Plane& observed, Plane& sharpened, const GaussianKernel& kernel,
                      int reach, int jobs);

}  // namespace pyrelume

#pragma once

#include <optional>
#include <vector>

#include "disk/circle_fit.h"

// One limb for a sequence of close-ups: fits of one arc, each a little off in its own way (a
// short arc fixes the radius poorly), brought to where they agree.

namespace pyrelume {

// How far apart two limbs lie where a frame `width` x `height` pixels shows them: the largest
// distance from `b` of the points of `a` within the frame, pixels. Nothing when no point of `a`
// lies within it.
std::optional<double> limbDisagreement(const CircleFit& a, const CircleFit& b, int width,
                                       int height);

// The limb a sequence's fits (each already placed in one frame of `width` x `height` pixels)
// agree on: the fit closest to the others by the median of limbDisagreement, averaged with every
// fit within `tolerance` pixels of it, so that a few fits gone astray (a prominence taken for the
// limb, a cloud) change nothing. Nothing without fits, or when most cross no part of the frame.
std::optional<CircleFit> consensusLimb(const std::vector<CircleFit>& fits, int width, int height,
                                       double tolerance = 1.0);

}  // namespace pyrelume

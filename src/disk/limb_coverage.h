#pragma once

#include <optional>
#include <vector>

#include "disk/auto_limb.h"
#include "disk/circle_fit.h"
#include "disk/robust_circle.h"

namespace pyrelume {

struct LimbCoverage {
    double directionsKept;  // see AutoLimbFit
    LimbGap widestGap;
    double degreesOutsideFrame;
};

// Which directions the fit rests on. `edges` holds what each ray found, ray i pointing
// 2 pi i / edges.size() from the x axis toward y out of the centre of `limb`; `kept` tells, for
// each edge found, in ray order, whether the fit kept it. A direction whose limb (at the radius
// of `limb`) lies outside a width x height frame counts neither way.
LimbCoverage limbCoverage(const std::vector<std::optional<EdgePoint>>& edges,
                          const std::vector<bool>& kept, const CircleFit& limb, int width,
                          int height);

}  // namespace pyrelume

#pragma once

#include "sharpen/plane.h"

namespace pyrelume {

// result = p + amount (p - blur(p)), blur a Gaussian of the given sigma. A threshold above
// 0 (a fraction of full scale, 0..1) weakens the mask where the blurred picture is fainter
// than it, in proportion to the brightness, so faint prominences are not sharpened into
// noise while the disk gets the full amount.
struct UnsharpMask {
    float sigma = 1;
    float amount = 0;
    float threshold = 0;
};

Plane applyUnsharpMask(const Plane& source, const UnsharpMask& mask, int jobs);

}  // namespace pyrelume

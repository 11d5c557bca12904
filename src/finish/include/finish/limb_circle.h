#pragma once

namespace pyrelume {

// The fitted limb the finishing steps measure and mask by, in pixels of the picture.
struct LimbCircle {
    double centerX;
    double centerY;
    double radius;
};

}  // namespace pyrelume

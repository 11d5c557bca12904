#pragma once

#include <cstddef>
#include <vector>

#include "sharpen/large_pages.h"

namespace pyrelume {

// One channel of a picture in floating point, row by row, top row first, in the units of
// the 16-bit samples it came from (0..65535). Sharpening works on planes so that neither
// rounding nor clipping happens between its steps.
struct Plane {
    int width = 0;
    int height = 0;
    std::vector<float, LargePageAllocator<float>> samples;

    Plane() = default;
    // The samples are left unset, for planes that are written whole before they are read:
    // setting them would cost a pass over memory for nothing.
    Plane(int planeWidth, int planeHeight)
        : width(planeWidth),
          height(planeHeight),
          samples(static_cast<std::size_t>(planeWidth) * planeHeight) {}
    Plane(int planeWidth, int planeHeight, float fill)
        : width(planeWidth),
          height(planeHeight),
          samples(static_cast<std::size_t>(planeWidth) * planeHeight, fill) {}

    float* row(int y) { return samples.data() + static_cast<std::size_t>(y) * width; }
    const float* row(int y) const { return samples.data() + static_cast<std::size_t>(y) * width; }
    float at(int x, int y) const { return row(y)[x]; }
};

}  // namespace pyrelume

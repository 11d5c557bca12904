#pragma once

#include <cstdint>
#include <vector>

#include "image/bitmap32.h"

namespace pyrelume::fixtures {

// A full-disk H-alpha frame as a camera writes it in 16-bit samples: a
// limb-darkened disk of the given radius centred at (centreX, centreY), a few
// faint prominences beyond the limb, a dark sky and a little noise. The same
// arguments always give the same samples.
struct SunScene {
    int width = 1024;
    int height = 1024;
    double centreX = 512;
    double centreY = 512;
    double radius = 400;
    unsigned seed = 1;
};

std::vector<std::uint16_t> syntheticSun(const SunScene& scene);

// The same frame as opaque gray pixels, each sample by its top byte.
Bitmap32 syntheticSunImage(const SunScene& scene);

}  // namespace pyrelume::fixtures

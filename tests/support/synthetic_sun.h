#pragma once

#include <cstdint>
#include <vector>

#include "image/bitmap32.h"

namespace pyrelume::fixtures {

// A full-disk H-alpha frame as a camera writes it in 16-bit samples: a
// limb-darkened disk of the given radius centred at (centreX, centreY), a few
// faint prominences beyond the limb, a dark sky and a little noise. The same
// arguments always give the same samples. The fields after `seed` model what
// real captures add; their defaults leave the frame as described.
struct SunScene {
    int width = 1024;
    int height = 1024;
    double centreX = 512;
    double centreY = 512;
    double radius = 400;  // the major semi-axis of an oval disk
    unsigned seed = 1;
    double disk = 52000;             // what the disk adds to the sky at its centre
    double prominence = 2500;        // what the prominences add at their base
    double prominenceHeight = 0.12;  // how far they rise, as a part of the radius
    double blur = 0;                 // sigma of the seeing's Gaussian blur, pixels
    double axisRatio = 1;            // major / minor semi-axis of the disk
    double ovalAngle = 0;            // direction of the major axis, radians
    double rim = 0;                  // the spicule rim's level at the limb, as a part of `disk`
    double rimWidth = 4;             // pixels over which the rim fades outward
    int cameraBits = 16;             // 12: the camera's samples fill the top 12 bits
    double noise = 256;              // span of the uniform noise, in sample units
};

std::vector<std::uint16_t> syntheticSun(const SunScene& scene);

// The same frame as opaque gray pixels, each sample by its top byte.
Bitmap32 syntheticSunImage(const SunScene& scene);

}  // namespace pyrelume::fixtures

#pragma once

#include <optional>
#include <vector>

#include "disk/robust_circle.h"
#include "image/bitmap32.h"

namespace pyrelume {

// Rays cast from (centerX, centerY) look for the limb between the distances inner and outer.
struct RayBand {
    double centerX, centerY;
    double inner, outer;
};

// How the rays read the profile: `rays` of them evenly around, samples `step` pixels apart,
// smoothed and differentiated by a Gaussian `smoothing` pixels wide (sigma).
struct Sampling {
    int rays;
    double step;
    double smoothing;
};

struct LimbEdges {
    std::vector<std::optional<EdgePoint>> points;  // by ray
    // How blurred the limb is: the median Gaussian width (sigma) of the falls found, less the
    // smoothing, pixels.
    double blur;
};

// The limb point each ray finds in the grey level of the image (the blue byte of each pixel),
// ray i pointing 2 pi i / rays from the x axis toward y; nothing where a ray finds none, or one
// much weaker than most (a disk cut by the frame, a filament lying across the limb).
//
// Every ray places the limb by the same rule, wherever the edge is soft or falls in steps: the
// outermost point still a quarter of the way from the sky up to the disk marks the fall into
// the sky, and the limb is the steepest point of that fall, to a fraction of a sample.
LimbEdges limbEdges(const Bitmap32& image, const RayBand& band, const Sampling& sampling);

}  // namespace pyrelume

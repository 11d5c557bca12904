#pragma once

#include <optional>
#include <string>

#include "disk/circle_fit.h"
#include "image/bitmap32.h"

namespace pyrelume {

struct AutoLimbFit {
    CircleFit circle;    // sub-pixel centre and radius
    double rmsResidual;  // RMS distance of the kept limb points from the circle, pixels
    int pointsUsed;      // limb points kept after outlier rejection
    int pointsFound;     // rays that found a limb edge
};

// Finds the solar limb without any click, from the grey level of the image (the blue byte of
// each pixel). Nothing (std::nullopt) when no disk can be found, with the reason in *whyNot
// when given: the disk too small, not brighter than the background, or more than half of it
// outside the frame.
//
// A threshold between the background and disk levels (Otsu's, on a grid of at most about a
// million pixels) gives a first centre and radius from the centroid and area of the bright
// pixels. Rays cast from that centre find the limb as the steepest fall of the smoothed,
// bilinearly sampled profile, to a fraction of a pixel; a circle is fitted to these points with
// outliers (prominences, sunspots and filaments at the limb, the frame edge cutting the disk)
// left out, and the rays are cast again from the fitted centre in a narrow band around the
// fitted limb until the centre settles.
std::optional<AutoLimbFit> findLimb(const Bitmap32& image, std::string* whyNot = nullptr);

}  // namespace pyrelume

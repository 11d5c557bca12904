#pragma once

#include <optional>
#include <string>

#include "disk/circle_fit.h"
#include "image/bitmap32.h"

namespace pyrelume {

// Where the disk roughly is, and how clearly the image shows it.
struct RoughDisk {
    CircleFit circle;
    // The background's noise (the standard deviation of one pixel) over the step from the
    // background up to the disk: 0.01 for a clean capture, above 0.2 for a faint, noisy one.
    double noiseShare = 0;
};

// A rough disk from the grey levels (blue bytes) alone: Otsu's threshold between background
// and disk, then the centroid of the brighter pixels and the radius of a disk of their area.
// Read on a grid of at most about a million pixels. Nothing, with the reason in whyNot, for an
// empty image or when no compact region is clearly brighter than the rest (a blank frame, noise).
// The radius is not checked: a disk cut by the frame comes out smaller and off-centre.
std::optional<RoughDisk> estimateSunDisk(const Bitmap32& image, std::string& whyNot);

// A rough circle for a limb that may show only as an arc, its centre far outside the frame:
// fitted to where the grey levels (blue bytes) cross Otsu's threshold along the rows and
// columns of the same grid, with outliers (dark features on the disk, bright prominences) left
// out. Nothing, with the reason in whyNot, for an empty image, when no part is clearly brighter
// than the rest, or when the crossings lie mostly off one circle (noise, a frame filled by the
// disk's own mottling).
std::optional<RoughDisk> estimateLimbArc(const Bitmap32& image, std::string& whyNot);

}  // namespace pyrelume

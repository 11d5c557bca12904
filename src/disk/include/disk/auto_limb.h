#pragma once

#include <optional>
#include <string>

#include "disk/circle_fit.h"
#include "disk/ellipse_fit.h"
#include "image/bitmap32.h"

namespace pyrelume {

struct AutoLimbFit {
    CircleFit circle;    // sub-pixel centre and radius
    double rmsResidual;  // RMS distance of the kept limb points from the circle, pixels
    int pointsUsed;      // limb points kept after outlier rejection
    int pointsFound;     // rays that found a limb edge
    // The same limb points fitted by an ellipse: how oval the disk is, and along which axes.
    // Nothing when they fix no ellipse.
    std::optional<EllipseFit> ellipse;

    // major / minor axis of the ellipse, 1 without one.
    double axisRatio() const { return ellipse ? ellipse->axisRatio() : 1.0; }
};

// "RMS 0.42 px, axes 1.004": how far the limb points lie from the circle, and how oval the
// disk is.
std::string limbQualityText(const AutoLimbFit& fit);

// Why the fit deserves a second look, or "" when it does not: a disk more than 1 % oval, which
// a circle leaves a crescent of, or limb points more than 3 px RMS from the circle.
std::string limbQualityWarning(const AutoLimbFit& fit);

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

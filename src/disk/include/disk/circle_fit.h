#pragma once

#include <optional>
#include <string>

#include "image/point.h"

namespace pyrelume {

// The circle through three limb points, unrounded, in pixels.
struct CircleFit {
    double centerX;
    double centerY;
    double radius;
};

// Fits the circle through the three points in click order with the closed formula of the
// circumcircle. The determinant D = 2 * ((Y2 - Y3) X1 + (Y3 - Y1) X2 + (Y1 - Y2) X3) is an even
// integer for whole-pixel points, so the fit is refused (no value) exactly when the points lie
// on one line or two of them coincide; points merely close together are fitted. The radius is
// the distance from the centre to the first point.
std::optional<CircleFit> fitCircle(Point p1, Point p2, Point p3);

// The image scale in kilometres per pixel, from the solar radius of 695000 km.
double kmPerPixel(double radius);

// "Disk: Center=(%d, %d), Radius=%d, Surf.=(%dE3), Km/Pix=(%d)" with the centre, the radius,
// radius^2 / 1000 and the scale, each truncated toward zero (so it may differ by one from the
// rounded circle the window keeps). Throws RangeError for a figure beyond 64 bits.
std::string diskPanelCaption(const CircleFit& fit);

// The scale truncated toward zero, as a decimal text: what the scale edit shows and what the
// settings file keeps.
std::string kmPixText(const CircleFit& fit);

}  // namespace pyrelume

/*
 * Computes the circle through three points and formats its centre, radius and image scale as text,
 * with fractions cut off.
 */
#include "disk/circle_fit.h"

#include <cmath>

#include "image/checked.h"

namespace pyrelume {

namespace {

constexpr double kSolarRadiusKm = 695000;

std::string truncated(double value) {
    return std::to_string(truncToInt64(value));
}

}  // namespace

std::optional<CircleFit> fitCircle(Point p1, Point p2, Point p3) {
    const double x1 = p1.X, y1 = p1.Y;
    const double x2 = p2.X, y2 = p2.Y;
    const double x3 = p3.X, y3 = p3.Y;
    // Four times the signed area of the triangle, so it vanishes when the points coincide or lie
    // on one line and no single circle exists. For (0,0), (4,0), (0,4) it is 32, and the centre
    // comes out at (2,2).
    const double d = 2 * ((y2 - y3) * x1 + (y3 - y1) * x2 + (y1 - y2) * x3);
    if (std::abs(d) < 1e-6) {
        return std::nullopt;
    }
    const double s1 = x1 * x1 + y1 * y1;
    const double s2 = x2 * x2 + y2 * y2;
    const double s3 = x3 * x3 + y3 * y3;
    const double centerX = (s1 * (y2 - y3) + s2 * (y3 - y1) + s3 * (y1 - y2)) / d;
    const double centerY = (s1 * (x3 - x2) + s2 * (x1 - x3) + s3 * (x2 - x1)) / d;
    const double radius =
        std::sqrt((centerX - x1) * (centerX - x1) + (centerY - y1) * (centerY - y1));
    return CircleFit{centerX, centerY, radius};
}

double kmPerPixel(double radius) {
    // The radius must not be zero; 1000 pixels give 695 km per pixel.
    return kSolarRadiusKm / radius;
}

// The surface entry is the squared radius in thousands, without pi: radius 400 shows 160E3.
std::string diskPanelCaption(const CircleFit& fit) {
    return "Disk: Center=(" + truncated(fit.centerX) + ", " + truncated(fit.centerY) +
           "), Radius=" + truncated(fit.radius) + ", Surf.=(" +
           truncated(fit.radius * fit.radius / 1000) + "E3), Km/Pix=(" +
           truncated(kmPerPixel(fit.radius)) + ")";
}

std::string kmPixText(const CircleFit& fit) {
    return truncated(kmPerPixel(fit.radius));
}

}  // namespace pyrelume

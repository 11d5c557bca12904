#pragma once

#include <optional>
#include <span>
#include <vector>

#include "disk/robust_circle.h"

namespace pyrelume {

// An ellipse in pixels: its centre, its semi-axes (major >= minor) and the direction of the
// major axis, in radians from the x axis toward y (down), within [0, pi).
struct EllipseFit {
    double centerX;
    double centerY;
    double major;
    double minor;
    double angle;
    double rmsResidual;  // of the kept points, pixels
    int pointsUsed;

    // major / minor: 1 for a round disk, 1.02 for one 2 % oval.
    double axisRatio() const { return major / minor; }
};

// The ellipse nearest to the limb points, with outliers (prominences, a frame edge) left out
// as fitCircleRobust leaves them out. The fit is algebraic, on the conic with the trace of its
// quadratic part held at one, which suits the nearly round outlines of a solar disk; the
// residuals are the first-order (Sampson) distances from the ellipse. Nothing for fewer than
// five points, points that fix no ellipse (a line, a hyperbola), or an ellipse more than
// twice as long as it is wide, which no solar disk is.
std::optional<EllipseFit> fitEllipseRobust(std::span<const EdgePoint> points);

struct EllipseInliers {
    EllipseFit ellipse;
    std::vector<bool> kept;  // for each point, whether the fit kept it
};

// The same fit, telling which points it kept.
std::optional<EllipseInliers> fitEllipseInliers(std::span<const EdgePoint> points);

}  // namespace pyrelume

#pragma once

#include <optional>
#include <span>
#include <vector>

#include "disk/circle_fit.h"

namespace pyrelume {

// A point of the limb found in the image, in pixels (pixel centres at whole numbers).
struct EdgePoint {
    double x;
    double y;
};

// The circle nearest to the points in the geometric sense (the sum of squared distances from
// the circle is least): an algebraic fit to start, then Gauss-Newton steps. Nothing for fewer
// than three points or points on one line.
std::optional<CircleFit> fitCircleToPoints(std::span<const EdgePoint> points);

struct RobustCircleFit {
    CircleFit circle;
    double rmsResidual;  // of the kept points, pixels
    int pointsUsed;
    std::vector<bool> kept;  // for each point, whether the fit kept it
};

// The geometric fit with outliers left out: points whose distance from the circle departs
// from the median distance by more than three robust standard deviations (1.4826 x the median
// absolute deviation), but never less than half a pixel nor more than three pixels, are dropped
// and the rest fitted again, until the kept set settles. A dropped point comes back when a
// later circle passes near it.
std::optional<RobustCircleFit> fitCircleRobust(std::span<const EdgePoint> points);

}  // namespace pyrelume

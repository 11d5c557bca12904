#pragma once

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "disk/robust_circle.h"

// How the limb fits leave out the points that are not the limb (prominences, spots on the
// edge): points whose residual lies more than three robust sigmas from the median residual,
// with the tolerance kept between half a pixel and three.

namespace pyrelume::outliers {

inline constexpr int kMaxRejectionRounds = 20;

struct Centroid {
    double x = 0;
    double y = 0;
};

// The fits work about the points' centroid so that their sums stay small on large images.
inline Centroid centroidOf(std::span<const EdgePoint> points) {
    Centroid c;
    for (const EdgePoint& p : points) {
        c.x += p.x;
        c.y += p.y;
    }
    const double n = static_cast<double>(points.size());
    return {c.x / n, c.y / n};
}

inline std::vector<EdgePoint> selected(std::span<const EdgePoint> points,
                                       const std::vector<bool>& keep) {
    std::vector<EdgePoint> kept;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (keep[i]) {
            kept.push_back(points[i]);
        }
    }
    return kept;
}

inline double median(std::vector<double> values) {
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// Which points to keep, from the residual of each.
inline std::vector<bool> withinTolerance(const std::vector<double>& residuals) {
    constexpr double kMadToSigma = 1.4826;
    constexpr double kMinTolerance = 0.5;
    constexpr double kMaxTolerance = 3.0;
    const double middle = median(residuals);
    std::vector<double> deviations(residuals.size());
    std::transform(residuals.begin(), residuals.end(), deviations.begin(),
                   [middle](double r) { return std::abs(r - middle); });
    const double tolerance =
        std::clamp(3 * kMadToSigma * median(deviations), kMinTolerance, kMaxTolerance);
    std::vector<bool> keep(residuals.size());
    for (std::size_t i = 0; i < residuals.size(); ++i) {
        keep[i] = deviations[i] <= tolerance;
    }
    return keep;
}

}  // namespace pyrelume::outliers

/*
 * Reduces several circle fits of one limb to a single circle. Each fit is scored by its median
 * distance from the whole set, the lowest score picks a reference, and the circles near that
 * reference are averaged field by field. Distances are taken at points of the first circle inside
 * the frame, so swapping the two arguments can change the result.
 */
#include "disk/limb_consensus.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace pyrelume {

std::optional<double> limbDisagreement(const CircleFit& a, const CircleFit& b, int width,
                                       int height) {
    // Steps of about a pixel along the limb, however large the disk.
    const int steps = std::clamp(static_cast<int>(2 * std::numbers::pi * a.radius), 360, 1 << 16);
    std::optional<double> largest;
    for (int i = 0; i < steps; ++i) {
        const double angle = 2 * std::numbers::pi * i / steps;
        const double x = a.centerX + a.radius * std::cos(angle);
        const double y = a.centerY + a.radius * std::sin(angle);
        if (x < 0 || y < 0 || x > width - 1 || y > height - 1) {
            continue;
        }
        const double off = std::abs(std::hypot(x - b.centerX, y - b.centerY) - b.radius);
        largest = std::max(largest.value_or(0.0), off);
    }
    return largest;
}

std::optional<CircleFit> consensusLimb(const std::vector<CircleFit>& fits, int width, int height,
                                       double tolerance) {
    if (fits.empty()) {
        return std::nullopt;
    }
    // Infinity marks a fit `a` with no point in the frame; it scores infinity even against itself
    // and cannot become the reference.
    const auto distance = [&](const CircleFit& a, const CircleFit& b) {
        return limbDisagreement(a, b, width, height)
            .value_or(std::numeric_limits<double>::infinity());
    };
    std::size_t closest = 0;
    double closestMedian = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < fits.size(); ++i) {
        std::vector<double> distances;
        for (std::size_t j = 0; j < fits.size(); ++j) {
            distances.push_back(distance(fits[i], fits[j]));
        }
        // The list includes the fit's distance to itself, about 0, and an even count takes the
        // upper middle: 0, 0.4 and 9 give 0.4, while 0 and 9 give 9.
        const auto middle = distances.begin() + static_cast<std::ptrdiff_t>(distances.size() / 2);
        std::nth_element(distances.begin(), middle, distances.end());
        if (*middle < closestMedian) {
            closestMedian = *middle;
            closest = i;
        }
    }
    if (!std::isfinite(closestMedian)) {
        return std::nullopt;  // no fit crosses the frame
    }
    CircleFit sum{0, 0, 0};
    int agreeing = 0;
    for (const CircleFit& fit : fits) {
        // The reference passes its own test for a positive tolerance, so the division below has at
        // least one fit.
        if (distance(fits[closest], fit) <= tolerance) {
            sum.centerX += fit.centerX;
            sum.centerY += fit.centerY;
            sum.radius += fit.radius;
            ++agreeing;
        }
    }
    return CircleFit{sum.centerX / agreeing, sum.centerY / agreeing, sum.radius / agreeing};
}

}  // namespace pyrelume

#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "disk/auto_limb.h"
#include "limb_window.h"
#include "synthetic_sun.h"

// How far a fitted limb lies from a drawn one, for the tests of the limb's fits.

namespace pyrelume {

// How far the fitted circle lies from `limb`, at most, along the arc of `limb` within a
// width x height frame: pixels.
inline double worstMissAlongArc(const fixtures::Limb& limb, int width, int height,
                                const CircleFit& fit) {
    double worst = 0;
    for (double angle = 0; angle < 2 * std::numbers::pi; angle += 1 / limb.radius) {
        const double x = limb.centerX + limb.radius * std::cos(angle);
        const double y = limb.centerY + limb.radius * std::sin(angle);
        if (x < 0 || x > width - 1 || y < 0 || y > height - 1) {
            continue;
        }
        worst =
            std::max(worst, std::abs(std::hypot(x - fit.centerX, y - fit.centerY) - fit.radius));
    }
    return worst;
}

// Where findLimb places the limb of a whole disk drawn like the scene's, less the drawn radius:
// a clipped disk, a spicule rim or a limb in two steps move the fall into the sky.
inline double wholeDiskLimbShift(fixtures::SunScene scene) {
    scene.width = scene.height = 1100;
    scene.centreX = 550.3;
    scene.centreY = 549.6;
    scene.radius = 500;
    const std::optional<AutoLimbFit> fit = findLimb(fixtures::syntheticSunImage(scene));
    return fit ? fit->circle.radius - scene.radius : std::nan("");
}

}  // namespace pyrelume

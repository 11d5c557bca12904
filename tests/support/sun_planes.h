#pragma once

#include <cmath>
#include <vector>

#include "sharpen/plane.h"
#include "synthetic_sun.h"

namespace pyrelume::fixtures {

inline Plane sunPlane(const SunScene& scene) {
    const std::vector<std::uint16_t> samples = syntheticSun(scene);
    Plane plane(scene.width, scene.height);
    plane.samples.assign(samples.begin(), samples.end());
    return plane;
}

// The mean of the samples at each whole distance from the limb, from `inside` pixels inside
// it to `outside` pixels beyond it (index 0 is the innermost ring).
inline std::vector<double> limbProfile(const Plane& plane, const SunScene& scene, int inside,
                                       int outside) {
    std::vector<double> sums(inside + outside);
    std::vector<int> counts(inside + outside);
    for (int y = 0; y < plane.height; ++y) {
        for (int x = 0; x < plane.width; ++x) {
            const double fromLimb = std::hypot(x - scene.centreX, y - scene.centreY) - scene.radius;
            const int ring = static_cast<int>(std::floor(fromLimb)) + inside;
            if (ring >= 0 && ring < inside + outside) {
                sums[ring] += plane.at(x, y);
                ++counts[ring];
            }
        }
    }
    for (std::size_t ring = 0; ring < sums.size(); ++ring) {
        sums[ring] /= counts[ring];
    }
    return sums;
}

}  // namespace pyrelume::fixtures

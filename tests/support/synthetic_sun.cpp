#include "synthetic_sun.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pyrelume::fixtures {

std::vector<std::uint16_t> syntheticSun(const SunScene& scene) {
    std::vector<std::uint16_t> samples(static_cast<std::size_t>(scene.width) * scene.height);
    std::uint32_t noise = scene.seed * 2654435761u + 1;
    constexpr double kDisk = 52000.0;
    constexpr double kSky = 600.0;
    constexpr int kProminences = 7;
    for (int y = 0; y < scene.height; ++y) {
        for (int x = 0; x < scene.width; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const double dx = x - scene.centreX;
            const double dy = y - scene.centreY;
            const double r = std::hypot(dx, dy) / scene.radius;
            double level = kSky + static_cast<double>(noise >> 24);
            if (r <= 1.0) {
                const double mu = std::sqrt(1.0 - r * r);
                level += kDisk * (1.0 - 0.55 * (1.0 - mu));
            } else if (r < 1.12) {
                // Prominences: faint arches a few percent of the disk, at fixed angles.
                const double angle = std::atan2(dy, dx);
                const double height = (r - 1.0) / 0.12;
                for (int p = 0; p < kProminences; ++p) {
                    const double at =
                        2.0 * std::numbers::pi * (p + 0.3 * (scene.seed % 3)) / kProminences;
                    const double off = std::remainder(angle - at, 2.0 * std::numbers::pi);
                    const double width = 0.05 * (1.0 - height);
                    if (std::abs(off) < width) {
                        level += 2500.0 * (1.0 - height) * (1.0 - std::abs(off) / width);
                    }
                }
            }
            samples[static_cast<std::size_t>(y) * scene.width + x] =
                static_cast<std::uint16_t>(std::clamp(level, 0.0, 65535.0));
        }
    }
    return samples;
}

Bitmap32 syntheticSunImage(const SunScene& scene) {
    const std::vector<std::uint16_t> samples = syntheticSun(scene);
    Bitmap32 image(scene.width, scene.height);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const auto value = static_cast<std::uint8_t>(samples[i] >> 8);
        image.pixels()[i] = color32(255, value, value, value);
    }
    return image;
}

}  // namespace pyrelume::fixtures

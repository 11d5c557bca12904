#include "synthetic_sun.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pyrelume::fixtures {

namespace {

constexpr double kSky = 600.0;
constexpr int kProminences = 7;

// The scene before the seeing and the camera: disk, rim, prominences and sky.
double sceneLevel(const SunScene& scene, int x, int y) {
    const double dx = x - scene.centreX;
    const double dy = y - scene.centreY;
    // The distance from the centre in units of the limb, along the oval's axes.
    const double along = dx * std::cos(scene.ovalAngle) + dy * std::sin(scene.ovalAngle);
    const double across = -dx * std::sin(scene.ovalAngle) + dy * std::cos(scene.ovalAngle);
    const double r = std::hypot(along, across * scene.axisRatio) / scene.radius;
    double level = kSky;
    if (r <= 1.0) {
        const double mu = std::sqrt(1.0 - r * r);
        return level + scene.disk * (1.0 - 0.55 * (1.0 - mu));
    }
    const double outside = (r - 1.0) * scene.radius;  // pixels beyond the limb
    if (scene.rim > 0 && outside < scene.rimWidth) {
        level += scene.rim * scene.disk * (1.0 - outside / scene.rimWidth);
    }
    if (r < 1.0 + scene.prominenceHeight) {
        // Prominences: faint arches a few percent of the disk, at fixed angles.
        const double angle = std::atan2(dy, dx);
        const double height = (r - 1.0) / scene.prominenceHeight;
        for (int p = 0; p < kProminences; ++p) {
            const double at = 2.0 * std::numbers::pi * (p + 0.3 * (scene.seed % 3)) / kProminences;
            const double off = std::remainder(angle - at, 2.0 * std::numbers::pi);
            const double width = 0.05 * (1.0 - height);
            if (std::abs(off) < width) {
                level += scene.prominence * (1.0 - height) * (1.0 - std::abs(off) / width);
            }
        }
    }
    return level;
}

// A Gaussian blur of the given sigma, row by row and then column by column, the edges
// extended.
void blur(std::vector<double>& levels, int width, int height, double sigma) {
    const int reach = static_cast<int>(std::ceil(3 * sigma));
    std::vector<double> kernel(2 * reach + 1);
    double total = 0;
    for (int i = -reach; i <= reach; ++i) {
        total += kernel[i + reach] = std::exp(-0.5 * i * i / (sigma * sigma));
    }
    for (double& k : kernel) {
        k /= total;
    }
    std::vector<double> pass(levels.size());
    const auto convolve = [&](const std::vector<double>& from, std::vector<double>& to, int step,
                              int count, int lines, int lineStep) {
        for (int line = 0; line < lines; ++line) {
            for (int i = 0; i < count; ++i) {
                double sum = 0;
                for (int k = -reach; k <= reach; ++k) {
                    const int at = std::clamp(i + k, 0, count - 1);
                    sum += kernel[k + reach] * from[static_cast<std::size_t>(line) * lineStep +
                                                    static_cast<std::size_t>(at) * step];
                }
                to[static_cast<std::size_t>(line) * lineStep + static_cast<std::size_t>(i) * step] =
                    sum;
            }
        }
    };
    convolve(levels, pass, 1, width, height, width);
    convolve(pass, levels, width, height, width, 1);
}

}  // namespace

std::vector<std::uint16_t> syntheticSun(const SunScene& scene) {
    std::vector<double> levels(static_cast<std::size_t>(scene.width) * scene.height);
    for (int y = 0; y < scene.height; ++y) {
        for (int x = 0; x < scene.width; ++x) {
            levels[static_cast<std::size_t>(y) * scene.width + x] = sceneLevel(scene, x, y);
        }
    }
    if (scene.blur > 0) {
        blur(levels, scene.width, scene.height, scene.blur);
    }
    std::vector<std::uint16_t> samples(levels.size());
    std::uint32_t noise = scene.seed * 2654435761u + 1;
    const int dropped = 16 - scene.cameraBits;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        noise = noise * 1664525u + 1013904223u;
        const double level = levels[i] + static_cast<double>(noise >> 24) * scene.noise / 256.0;
        const auto sample = static_cast<std::uint16_t>(std::clamp(level, 0.0, 65535.0));
        samples[i] = static_cast<std::uint16_t>(sample >> dropped << dropped);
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

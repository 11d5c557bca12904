/*
 * Renders a synthetic Sun with strokes on and off its disk, pixel by pixel in row order. A pixel
 * near an edge is averaged over a grid of scene samples, any other takes one sample at its centre;
 * noise, rounding and clipping follow.
 */
#include "limb_disk.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>

namespace pyrelume::fixtures {

namespace {

constexpr int kSubsamples = 16;

double distanceToStroke(const Stroke& s, double x, double y) {
    const double dx = s.x2 - s.x1, dy = s.y2 - s.y1;
    const double length2 = dx * dx + dy * dy;
    // The nearest point of the segment, as a fraction of its length. A stroke of zero length would
    // divide by zero, so it takes t = 0 and becomes a round spot.
    const double t =
        length2 > 0 ? std::clamp(((x - s.x1) * dx + (y - s.y1) * dy) / length2, 0.0, 1.0) : 0.0;
    return std::hypot(x - (s.x1 + t * dx), y - (s.y1 + t * dy));
}

// Where strokes overlap, the first in the list wins and levels do not add up. `level` is left
// untouched when no stroke holds the point.
bool inside(const std::vector<Stroke>& strokes, double x, double y, double& level) {
    for (const Stroke& s : strokes) {
        if (distanceToStroke(s, x, y) < s.halfWidth) {
            level = s.level;
            return true;
        }
    }
    return false;
}

double sceneLevel(const LimbScene& scene, double x, double y) {
    const double r = std::hypot(x - scene.centreX, y - scene.centreY);
    double level = 0;
    if (r >= scene.radius) {
        return scene.sky + (inside(scene.prominences, x, y, level) ? level : 0.0);
    }
    // With the default scene the centre has mu = 1 and level 12 + 190 = 202; just inside the limb
    // mu nears 0 and the level 12 + 190 * 0.4 = 88, next to a sky of 12.
    const double mu = std::sqrt(1 - (r / scene.radius) * (r / scene.radius));
    const double disk = scene.disk * (1 - scene.limbDarkening * (1 - mu));
    return scene.sky + (inside(scene.shadows, x, y, level) ? disk * level : disk);
}

// Whether an edge of the scene may cross the pixel centred at (x, y).
bool nearEdge(const LimbScene& scene, double x, double y) {
    constexpr double kReach = 0.75;  // beyond the half diagonal of a pixel
    if (std::abs(std::hypot(x - scene.centreX, y - scene.centreY) - scene.radius) < kReach) {
        return true;
    }
    for (const auto* strokes : {&scene.prominences, &scene.shadows}) {
        for (const Stroke& s : *strokes) {
            if (std::abs(distanceToStroke(s, x, y) - s.halfWidth) < kReach) {
                return true;
            }
        }
    }
    return false;
}

double pixelLevel(const LimbScene& scene, int px, int py) {
    if (!nearEdge(scene, px, py)) {
        return sceneLevel(scene, px, py);
    }
    double sum = 0;
    for (int j = 0; j < kSubsamples; ++j) {
        for (int i = 0; i < kSubsamples; ++i) {
            // The offsets are cell centres, from -0.46875 to +0.46875 in steps of 1/16, so the
            // samples lie symmetrically about the pixel's centre.
            sum += sceneLevel(scene, px - 0.5 + (i + 0.5) / kSubsamples,
                              py - 0.5 + (j + 0.5) / kSubsamples);
        }
    }
    return sum / (kSubsamples * kSubsamples);
}

}  // namespace

Bitmap32 limbDisk(const LimbScene& scene) {
    Bitmap32 image(scene.width, scene.height);
    std::mt19937 generator(scene.seed);
    std::normal_distribution<double> noise(0.0, 1.0);
    for (int y = 0; y < scene.height; ++y) {
        for (int x = 0; x < scene.width; ++x) {
            // One number is drawn for each pixel even when scene.noise is 0, so with the same seed
            // and size the noise pattern stays the same and only its strength changes.
            const double level = pixelLevel(scene, x, y) + scene.noise * noise(generator);
            const auto grey = static_cast<std::uint8_t>(std::clamp(std::round(level), 0.0, 255.0));
            image.setPixel(x, y, color32(255, grey, grey, grey));
        }
    }
    return image;
}

}  // namespace pyrelume::fixtures

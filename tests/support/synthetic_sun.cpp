/*
 * Draws a synthetic solar picture as 16-bit samples from the settings of a scene. Each pixel
 * starts as sky with a little grain, then gains the disk with its darkening, structure and
 * filaments, or the rim and prominences outside it. The finished levels are blurred as by seeing,
 * and only then get sensor noise, clipping and reduced bit depth, in the order a camera would
 * apply them. All randomness comes from the scene's seeds. An 8-bit grey version is made from the
 * same samples.
 */
#include "synthetic_sun.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace pyrelume::fixtures {
namespace {

// Mottling of the chromosphere: plane waves of 3 to 12 pixels (or of the periods given), in
// directions and phases fixed by the seed, averaging to 0.
struct Mottling {
    static constexpr int kWaves = 16;
    double kx[kWaves], ky[kWaves], phase[kWaves];

    // Each wave takes three draws in turn, for period, direction and phase, so a seed fixes the
    // whole pattern.
    explicit Mottling(unsigned seed, double shortestPeriod = 3.0, double longestPeriod = 12.0) {
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        for (int i = 0; i < kWaves; ++i) {
            const double period = shortestPeriod + (longestPeriod - shortestPeriod) * unit(random);
            const double angle = 2.0 * std::numbers::pi * unit(random);
            kx[i] = 2.0 * std::numbers::pi * std::cos(angle) / period;
            ky[i] = 2.0 * std::numbers::pi * std::sin(angle) / period;
            phase[i] = 2.0 * std::numbers::pi * unit(random);
        }
    }
    double at(double x, double y) const {
        double sum = 0;
        for (int i = 0; i < kWaves; ++i) {
            sum += std::sin(kx[i] * x + ky[i] * y + phase[i]);
        }
        // Sixteen sines of variance 1/2 add up to a variance of 8, so dividing by sqrt(8) = 2.83
        // gives about unit RMS. The peak can reach 16 / 2.83 = 5.7.
        return sum / std::sqrt(kWaves / 2.0);
    }
};

// A separable Gaussian blur with the edge samples repeated, in double.
void blurGaussian(std::vector<double>& image, int width, int height, double sigma) {
    // Four sigmas to each side: sigma 1.5 gives a radius of 6 and 13 weights.
    const int radius = static_cast<int>(std::ceil(4 * sigma));
    std::vector<double> kernel(2 * radius + 1);
    double sum = 0;
    for (int i = -radius; i <= radius; ++i) {
        sum += kernel[i + radius] = std::exp(-i * i / (2 * sigma * sigma));
    }
    for (double& weight : kernel) {
        weight /= sum;
    }
    // The row pass goes to a second buffer and the column pass comes back from it, so neither
    // reads samples it has already changed.
    std::vector<double> pass(image.size());
    auto at = [width](int x, int y) { return static_cast<std::size_t>(y) * width + x; };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            double acc = 0;
            for (int i = -radius; i <= radius; ++i) {
                acc += kernel[i + radius] * image[at(std::clamp(x + i, 0, width - 1), y)];
            }
            pass[at(x, y)] = acc;
        }
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            double acc = 0;
            for (int i = -radius; i <= radius; ++i) {
                acc += kernel[i + radius] * pass[at(x, std::clamp(y + i, 0, height - 1))];
            }
            image[at(x, y)] = acc;
        }
    }
}

// Whether the direction `angle` lies in the arc of the limb that falls in two steps.
bool inSteppedArc(const SteppedArc& arc, double angle) {
    // Angles are measured onward from the arc's start and wrapped to 0 to 2 pi, so an arc may
    // cross zero. From 6.0 to 0.5 the length is 0.78, and angle 0.2 lies 0.48 along it, inside.
    // Equal ends mean the full circle.
    const double fromStart = std::remainder(angle - arc.from, 2.0 * std::numbers::pi);
    const double span = std::remainder(arc.to - arc.from, 2.0 * std::numbers::pi);
    const double along = fromStart < 0 ? fromStart + 2.0 * std::numbers::pi : fromStart;
    const double length = span <= 0 ? span + 2.0 * std::numbers::pi : span;
    return along <= length;
}

// How much of its brightness the disk keeps at (dx, dy) from the centre, r its radius there
// as a part of the radius: less within a filament or the outer step of a stepped arc.
double diskFactor(const SunScene& scene, double dx, double dy, double r) {
    const double angle = std::atan2(dy, dx);
    double factor = 1.0;
    const SteppedArc& arc = scene.steppedArc;
    // The arc's width is in pixels, while r is a fraction, so the depth below the limb is scaled
    // up before comparing.
    if (arc.width > 0 && (1.0 - r) * scene.radius < arc.width && inSteppedArc(arc, angle)) {
        factor *= arc.level;
    }
    // Filaments mark only the outer tenth of the disk; further in, the loop does not run at all.
    for (int f = 0; f < scene.filaments && r > 0.9; ++f) {
        // Spaced evenly around the limb: with 4 filaments the first lies at 2 pi * 0.5 / 4 + 0.1 =
        // 0.89 radians.
        const double at = 2.0 * std::numbers::pi * (f + 0.5) / scene.filaments + 0.1;
        if (std::abs(std::remainder(angle - at, 2.0 * std::numbers::pi)) < 0.015) {
            factor *= 0.3;
        }
    }
    return factor;
}

}  // namespace

std::vector<std::uint16_t> syntheticSun(const SunScene& scene) {
    std::vector<double> levels(static_cast<std::size_t>(scene.width) * scene.height);
    // A noise seed of its own changes grain and noise while the sun's structure stays the same; 0
    // falls back to the main seed.
    const unsigned noiseSeed = scene.noiseSeed != 0 ? scene.noiseSeed : scene.seed;
    std::uint32_t noise = noiseSeed * 2654435761u + 1;
    constexpr double kSky = 600.0;
    const Mottling mottling(scene.seed);
    const Mottling network(scene.seed + 1, 15.0, 60.0);
    // Measured from the disk's centre, the structure moves along with the disk; otherwise it stays
    // fixed to the picture while the disk moves over it.
    auto structureAt = [&](int x, int y) {
        const double along = scene.structureFollowsDisk ? x - scene.centreX : x;
        const double down = scene.structureFollowsDisk ? y - scene.centreY : y;
        double factor =
            scene.fineStructure > 0 ? 1.0 + scene.fineStructure * mottling.at(along, down) : 1.0;
        if (scene.coarseStructure > 0) {
            factor *= 1.0 + scene.coarseStructure * network.at(along, down);
        }
        return factor;
    };
    // A flattening of 0.1 stretches distances across the long axis by 1.11, so the oval can be
    // tested as a circle. The flattening must stay below 1.
    const double verticalScale = 1.0 / (1.0 - scene.flattening);
    for (int y = 0; y < scene.height; ++y) {
        for (int x = 0; x < scene.width; ++x) {
            // Advanced once for every pixel, sky or disk, so the grain depends on the pixel's
            // place in the scan and not on the scene's shapes. The top byte then gives a value
            // from 0 to just under the grain setting.
            noise = noise * 1664525u + 1013904223u;
            // Along the long axis and across it, the latter stretched to make the disk round.
            const double dx = (x - scene.centreX) * std::cos(scene.ovalAngle) +
                              (y - scene.centreY) * std::sin(scene.ovalAngle);
            const double dy = ((y - scene.centreY) * std::cos(scene.ovalAngle) -
                               (x - scene.centreX) * std::sin(scene.ovalAngle)) *
                              verticalScale;
            const double r = std::hypot(dx, dy) / scene.radius;
            double level = kSky + static_cast<double>(noise >> 24) * scene.grain / 256.0;
            // How much of the pixel lies within the limb: all or nothing, or with
            // antialiasedLimb a ramp one pixel wide across it.
            const double inside = scene.antialiasedLimb
                                      ? std::clamp(0.5 - (r - 1.0) * scene.radius, 0.0, 1.0)
                                      : (r <= 1.0 ? 1.0 : 0.0);
            if (inside > 0) {
                // The radius is capped at 1 because a softened limb reaches half a pixel beyond
                // it, where the root would fail. The darkening runs from 1 at the centre to 0.45
                // at the limb.
                const double mu = std::sqrt(1.0 - std::min(r, 1.0) * std::min(r, 1.0));
                level += inside * scene.diskLevel * (1.0 - 0.55 * (1.0 - mu)) *
                         diskFactor(scene, x - scene.centreX, y - scene.centreY, r) *
                         structureAt(x, y);
            }
            // Weighting by the part outside the limb lets the rim and prominences blend with the
            // disk in a softened edge pixel.
            if (inside < 1.0 && r < 1.0 + scene.prominenceHeight) {
                if ((r - 1.0) * scene.radius < 3.0) {
                    level += (1.0 - inside) * scene.rimLevel;
                }
                // Prominences: faint arches a few percent of the disk, at fixed angles.
                const double angle = std::atan2(dy, dx) + scene.ovalAngle;
                const double height = std::max(0.0, (r - 1.0) / scene.prominenceHeight);
                for (int p = 0; p < scene.prominences; ++p) {
                    const double at =
                        2.0 * std::numbers::pi * (p + 0.3 * (scene.seed % 3)) / scene.prominences +
                        scene.prominenceTurn;
                    const double off = std::remainder(angle - at, 2.0 * std::numbers::pi);
                    // Each prominence narrows with height: 0.05 radians to each side at the limb,
                    // 0.025 halfway up, nothing at the top.
                    const double width = 0.05 * (1.0 - height);
                    if (std::abs(off) < width) {
                        level += (1.0 - inside) * scene.prominenceLevel * (1.0 - height) *
                                 (1.0 - std::abs(off) / width);
                    }
                }
            }
            levels[static_cast<std::size_t>(y) * scene.width + x] = level;
        }
    }
    // Blurring before the noise is added leaves the noise sharp from pixel to pixel, while the
    // grain, already in the levels, is smoothed.
    if (scene.seeingSigma > 0) {
        blurGaussian(levels, scene.width, scene.height, scene.seeingSigma);
    }
    std::mt19937 random(noiseSeed);
    std::normal_distribution<double> gaussian(0.0, scene.noise * 65535.0);
    // The gap between neighbouring camera values on the 16-bit scale: 12 bits give steps of 16, so
    // a level of 1000 becomes 992.
    const double step = std::ldexp(1.0, 16 - scene.cameraBits);
    std::vector<std::uint16_t> samples(levels.size());
    for (std::size_t i = 0; i < levels.size(); ++i) {
        double level = levels[i] + (scene.noise > 0 ? gaussian(random) : 0.0);
        // Clipping after the noise keeps a saturated area flat, and the clip level must fit in 16
        // bits for the conversion below.
        level = std::clamp(level, 0.0, scene.clipLevel);
        if (scene.cameraBits < 16) {
            level = std::floor(level / step) * step;
        }
        samples[i] = static_cast<std::uint16_t>(level);
    }
    return samples;
}

// Keeps the high byte of each sample as grey, so 65535 becomes 255 and anything below 256 becomes
// 0.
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

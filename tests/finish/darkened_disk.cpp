/*
 * Draws a synthetic solar disk with known darkening and tilt, and measures pictures by averaging
 * rings of pixels around a centre. Both limb measures rest on the one ring average: the spread
 * compares nineteen rings, the step subtracts two. A real picture comes with a fitted circle, so
 * the same measures apply to it as to a drawn one.
 */
#include "darkened_disk.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>

#include "disk/auto_limb.h"
#include "image/image16_convert.h"
#include "image/source16.h"

namespace pyrelume::fixtures {

Image16 drawDarkenedDisk(const DarkenedDisk& disk) {
    Image16 picture(disk.width, disk.height, 1);
    // One draw is taken per pixel, sky included, so pictures of equal size, seed and texture share
    // their mottling wherever the limb lies.
    std::mt19937 random(disk.seed);
    std::normal_distribution<double> mottle(0, disk.texture);
    const LimbCircle& limb = disk.limb;
    for (int y = 0; y < disk.height; ++y) {
        for (int x = 0; x < disk.width; ++x) {
            const double u = (x - limb.centerX) / limb.radius;
            const double v = (y - limb.centerY) / limb.radius;
            const double r = std::hypot(u, v);
            // The max keeps the root real beyond the limb, where mu stays 0. At r = 0.6, mu is
            // 0.8, and a darkening of 0.6 leaves 1 - 0.6 * 0.2 = 0.88 of the centre level.
            const double mu = std::sqrt(std::max(0.0, 1 - r * r));
            // The disk covers the pixel in part along a band one pixel wide at the limb.
            const double cover = std::clamp((1 - r) * limb.radius + 0.5, 0.0, 1.0);
            const double lit = 1 + disk.tilt * (u + v) / 2;
            const double diskLevel =
                disk.centreLevel * (1 - disk.darkening * (1 - mu)) * lit * (1 + mottle(random));
            // Prominences: arches at four angles, fading over 0.12 R beyond the limb.
            const double angle = std::atan2(v, u);
            const double arch = std::pow(std::cos(2 * angle), 8) * std::exp(-(r - 1) / 0.05);
            // The exponential grows inwards, to e^20 at the centre, so the arch counts only where
            // r > 1.
            const double beyond = r > 1 ? disk.prominenceLevel * arch : 0;
            const double level = cover * diskLevel + (1 - cover) * (disk.sky + beyond);
            picture.row(y)[x] =
                static_cast<std::uint16_t>(std::clamp(std::lround(level), 0L, 65535L));
        }
    }
    return picture;
}

// Only the limb's centre is read, not its radius. The outer bound is exclusive, so adjoining rings
// share no pixel; a ring without pixels gives 0.
double ringMean(const Image16& picture, const LimbCircle& limb, double inner, double outer) {
    double sum = 0;
    long count = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const double r = std::hypot(x - limb.centerX, y - limb.centerY);
            if (r >= inner && r < outer) {
                for (int c = 0; c < picture.channels(); ++c) {
                    sum += picture.sample(x, y, c);
                }
                count += picture.channels();
            }
        }
    }
    return count == 0 ? 0 : sum / static_cast<double>(count);
}

double ringSpread(const Image16& picture, const LimbCircle& limb) {
    double lowest = 1e300, highest = 0, sum = 0;
    // Nineteen rings end at 0.95 R, short of the partly covered pixels at the limb.
    constexpr int kRings = 19;
    for (int ring = 0; ring < kRings; ++ring) {
        const double mean =
            ringMean(picture, limb, ring * 0.05 * limb.radius, (ring + 1) * 0.05 * limb.radius);
        lowest = std::min(lowest, mean);
        highest = std::max(highest, mean);
        sum += mean;
    }
    return (highest - lowest) / (sum / kRings);
}

double limbStep(const Image16& picture, const LimbCircle& limb) {
    return ringMean(picture, limb, limb.radius - 10, limb.radius) -
           ringMean(picture, limb, limb.radius, limb.radius + 10);
}

// Empty both when the file is absent and when no limb is found, so callers skip in either case.
std::optional<RealDisk> realFullDisk() {
    const std::filesystem::path path =
        std::filesystem::path(PYRELUME_SHARED_TESTDATA) / "real" / "full-disk-stack.png";
    if (!std::filesystem::exists(path)) {
        return std::nullopt;
    }
    Image16 picture = withGrayAsOneChannel(decodeSource16(path.string()));
    const std::optional<AutoLimbFit> fit = findLimb(reduceTo8Bits(picture, 255));
    if (!fit) {
        return std::nullopt;
    }
    return RealDisk{std::move(picture),
                    LimbCircle{fit->circle.centerX, fit->circle.centerY, fit->circle.radius}};
}

}  // namespace pyrelume::fixtures

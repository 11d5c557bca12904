#include "sharpen/ringing_guard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "sharpen/sharpen.h"
#include "sun_planes.h"

namespace pyrelume {
namespace {

constexpr double kSky = 600;  // the scene's sky, plus half its unit of 12-bit samples
constexpr int kInside = 4;
constexpr int kBeyond = 20;

// A 12-bit stacked frame whose disk is clipped at the sensor's top to within a few
// pixels of the limb, or bright but unclipped.
fixtures::SunScene brightDisk(double diskLevel) {
    return {.width = 260,
            .height = 260,
            .centreX = 130.3,
            .centreY = 129.6,
            .radius = 90,
            .prominences = 0,
            .diskLevel = diskLevel,
            .grain = 0,
            .fineStructure = 0.03,
            .seeingSigma = 2,
            .noise = 0.0015,
            .clipLevel = 65520,
            .cameraBits = 12};
}

// Over the means of the rings from 2 to kBeyond pixels beyond the limb: how far one falls
// below the sky (a dark halo) and how far one rises above a ring nearer the limb (a bright
// halo; the disk's own glow only fades outwards).
struct Halo {
    double dark = 0;
    double bright = 0;
};
Halo haloBeyondTheLimb(const Plane& picture, const fixtures::SunScene& scene) {
    const std::vector<double> profile = fixtures::limbProfile(picture, scene, kInside, kBeyond);
    Halo halo;
    double faintest = profile[kInside + 2];
    for (int ring = kInside + 2; ring < kInside + kBeyond; ++ring) {
        faintest = std::min(faintest, profile[ring]);
        halo.dark = std::max(halo.dark, kSky - profile[ring]);
        halo.bright = std::max(halo.bright, profile[ring] - faintest);
    }
    return halo;
}

TEST(RingingGuard, NoHaloBeyondANearlySaturatedDisk) {
    struct Case {
        std::string name;
        SharpenSettings settings;
    };
    const std::vector<Case> cases = {
        {"deconvolution", {.lucyRichardson = LucyRichardson{.sigma = 2, .iterations = 50}}},
        {"unsharp mask", {.unsharpMasks = {{.sigma = 2, .amount = 1.5f}}}},
        {"both",
         {.lucyRichardson = LucyRichardson{.sigma = 2, .iterations = 20},
          .unsharpMasks = {{.sigma = 1, .amount = 0.8f}, {.sigma = 4, .amount = 0.5f}}}}};
    // Within the noise of one sample (0.15 % of full scale); unguarded, every case rings by
    // several times that.
    constexpr double kTolerance = 98;
    for (const double diskLevel : {150000.0, 60000.0}) {
        const fixtures::SunScene scene = brightDisk(diskLevel);
        const Plane observed = fixtures::sunPlane(scene);
        for (Case c : cases) {
            const Halo guarded =
                haloBeyondTheLimb(sharpenPlane(observed, c.settings, 2).plane, scene);
            EXPECT_LT(guarded.dark, kTolerance) << c.name << " " << diskLevel;
            EXPECT_LT(guarded.bright, kTolerance) << c.name << " " << diskLevel;
            c.settings.guardBrightEdges = false;
            const Halo bare = haloBeyondTheLimb(sharpenPlane(observed, c.settings, 2).plane, scene);
            EXPECT_GT(std::max(bare.dark, bare.bright), 2 * kTolerance) << c.name;
        }
    }
}

TEST(RingingGuard, LeavesTheDiskAndTheFarSkyAsSharpened) {
    const fixtures::SunScene scene = brightDisk(60000);
    const Plane observed = fixtures::sunPlane(scene);
    SharpenSettings settings{.unsharpMasks = {{.sigma = 2, .amount = 1}}};
    const Plane guarded = sharpenPlane(observed, settings, 2).plane;
    settings.guardBrightEdges = false;
    const Plane bare = sharpenPlane(observed, settings, 2).plane;
    for (int y = 0; y < observed.height; ++y) {
        for (int x = 0; x < observed.width; ++x) {
            const double fromLimb = std::hypot(x - scene.centreX, y - scene.centreY) - scene.radius;
            if (fromLimb < -2 || fromLimb > 2 * 3 * 6 + 2) {
                ASSERT_EQ(guarded.at(x, y), bare.at(x, y)) << x << "," << y;
            }
        }
    }
}

// The bounds against a plain search of each square, on a frame with a bright block beside
// an edge of the picture and a patterned sky.
TEST(RingingBounds, HoldTheSkyBesideTheBrightPartBetweenItsSquareExtremes) {
    Plane observed(30, 22);
    for (int y = 0; y < observed.height; ++y) {
        for (int x = 0; x < observed.width; ++x) {
            const bool block = x >= 20 && y >= 4 && y < 12;
            observed.row(y)[x] =
                block ? 60000.0f : 500.0f + static_cast<float>((x * 37 + y * 11) % 97);
        }
    }
    const GaussianKernel kernel = gaussianKernel(1);  // radius 3; the ceiling looks 1 pixel away
    const int reach = 5;
    const std::optional<RingingBounds> bounds = ringingBounds(observed, kernel, reach, 2);
    ASSERT_TRUE(bounds);
    const Plane smooth = gaussianBlur(observed, kernel, 1);
    auto extreme = [](const Plane& plane, int x, int y, int radius, bool greatest) {
        float found = plane.at(x, y);
        for (int j = -radius; j <= radius; ++j) {
            for (int i = -radius; i <= radius; ++i) {
                const float v = plane.at(std::clamp(x + i, 0, plane.width - 1),
                                         std::clamp(y + j, 0, plane.height - 1));
                found = greatest ? std::max(found, v) : std::min(found, v);
            }
        }
        return found;
    };
    for (int y = 0; y < observed.height; ++y) {
        for (int x = 0; x < observed.width; ++x) {
            const bool bright = observed.at(x, y) > 30000;
            const bool near = x >= 20 - reach && y >= 4 - reach && y < 12 + reach;
            if (near && !bright) {
                EXPECT_EQ(bounds->floor.at(x, y), extreme(smooth, x, y, 3, false)) << x << "," << y;
                EXPECT_EQ(bounds->ceiling.at(x, y), extreme(observed, x, y, 1, true))
                    << x << "," << y;
            } else {
                EXPECT_EQ(bounds->floor.at(x, y), -INFINITY) << x << "," << y;
                EXPECT_EQ(bounds->ceiling.at(x, y), INFINITY) << x << "," << y;
            }
        }
    }
    EXPECT_FALSE(ringingBounds(Plane(4, 4, 0), kernel, reach, 1));
}

TEST(ClippedSampleWeights, OnlyAPlateauAtTheTopCountsAsClipped) {
    Plane peak(20, 20, 500);
    peak.row(10)[10] = 60000;
    EXPECT_FALSE(clippedSampleWeights(peak));
    EXPECT_FALSE(clippedSampleWeights(Plane(20, 20, 0)));

    Plane plateau(20, 20, 500);
    for (int y = 5; y < 12; ++y) {
        std::fill_n(plateau.row(y) + 5, 7, 65520.0f);
    }
    plateau.row(4)[8] = 65450;  // within 0.2 % of the top: clipped in some frames of the stack
    plateau.row(3)[8] = 65300;
    const std::optional<Plane> weights = clippedSampleWeights(plateau);
    ASSERT_TRUE(weights);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            const bool clipped = plateau.at(x, y) >= 65450;
            EXPECT_EQ(weights->at(x, y), clipped ? 0.0f : 1.0f) << x << "," << y;
        }
    }
}

}  // namespace
}  // namespace pyrelume

#include "sharpen/noise_level.h"

#include <gtest/gtest.h>

#include "sun_planes.h"

namespace pyrelume {
namespace {

// The disk's mottling, its limb and the prominences are detail the seeing blurred; the noise
// was added after, so it is what the estimate must find, at any depth and seeing.
TEST(NoiseLevel, FindsTheNoiseAddedToABlurredFrame) {
    struct Case {
        double seeing, noise;
        int bits;
    };
    for (const Case c :
         {Case{1.5, 0.0005, 16}, Case{1.5, 0.0015, 12}, Case{3, 0.005, 16}, Case{2, 0.0015, 10}}) {
        const fixtures::SunScene scene{.width = 96,
                                       .height = 80,
                                       .centreX = 50,
                                       .centreY = 40,
                                       .radius = 36,
                                       .grain = 0,
                                       .fineStructure = 0.03,
                                       .seeingSigma = c.seeing,
                                       .noise = c.noise,
                                       .cameraBits = c.bits};
        const double expected = c.noise * 65535;
        EXPECT_NEAR(estimateNoise(fixtures::sunPlane(scene)), expected, 0.08 * expected)
            << "seeing " << c.seeing << ", noise " << c.noise << ", " << c.bits << " bits";
    }
}

TEST(NoiseLevel, NothingToMeasureGivesZero) {
    EXPECT_EQ(estimateNoise(Plane()), 0);
    EXPECT_EQ(estimateNoise(Plane(4, 50, 7)), 0);
    EXPECT_EQ(estimateNoise(Plane(30, 30, 1234)), 0);
}

// A clipped disk is a plateau without noise: counted, it would pull the median to 0.
TEST(NoiseLevel, LeavesOutSamplesOfNoWeight) {
    fixtures::SunScene scene{.width = 96,
                             .height = 96,
                             .centreX = 48,
                             .centreY = 48,
                             .radius = 42,
                             .seeingSigma = 1.5,
                             .noise = 0.002,
                             .clipLevel = 20000};
    const Plane observed = fixtures::sunPlane(scene);
    Plane weights(observed.width, observed.height);
    for (std::size_t i = 0; i < observed.samples.size(); ++i) {
        weights.samples[i] = observed.samples[i] >= 20000 ? 0.0f : 1.0f;
    }
    const double expected = scene.noise * 65535;
    EXPECT_LT(estimateNoise(observed), 0.5 * expected);
    EXPECT_NEAR(estimateNoise(observed, &weights), expected, 0.15 * expected);
}

}  // namespace
}  // namespace pyrelume

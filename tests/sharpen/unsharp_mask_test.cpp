#include "sharpen/unsharp_mask.h"

#include <gtest/gtest.h>

#include "sharpen/gaussian_blur.h"

namespace pyrelume {
namespace {

// A dark-to-bright step of the given levels across a 40 x 8 plane.
Plane step(float dark, float bright) {
    Plane plane(40, 8);
    for (int y = 0; y < plane.height; ++y) {
        for (int x = 0; x < plane.width; ++x) {
            plane.row(y)[x] = x < 20 ? dark : bright;
        }
    }
    return plane;
}

TEST(UnsharpMask, AddsAmountTimesTheDetailWithoutThreshold) {
    const Plane source = step(1000, 5000);
    const Plane blurred = gaussianBlur(source, gaussianKernel(1.5f), 1);
    const Plane result = applyUnsharpMask(source, {.sigma = 1.5f, .amount = 2}, 2);
    for (std::size_t i = 0; i < source.samples.size(); ++i) {
        ASSERT_NEAR(result.samples[i],
                    source.samples[i] + 2 * (source.samples[i] - blurred.samples[i]), 1e-2);
    }
}

TEST(UnsharpMask, LeavesFlatPicturesAndZeroAmountAlone) {
    struct Case {
        Plane source;
        UnsharpMask mask;
    };
    for (const Case& c : {Case{Plane(9, 4, 0), {.sigma = 3, .amount = 5}},
                          Case{Plane(9, 4, 777), {.sigma = 3, .amount = 5, .threshold = 0.5f}},
                          Case{step(100, 900), {.sigma = 1, .amount = 0}}}) {
        const Plane result = applyUnsharpMask(c.source, c.mask, 1);
        for (std::size_t i = 0; i < result.samples.size(); ++i) {
            ASSERT_NEAR(result.samples[i], c.source.samples[i], 1e-3f * c.source.samples[i]);
        }
    }
}

// The same relative step sharpened at full strength on the disk's level and weakened
// in proportion to the brightness on a faint prominence's.
TEST(UnsharpMask, ThresholdWeakensItOnFaintParts) {
    const UnsharpMask mask{.sigma = 1.5f, .amount = 2, .threshold = 0.2f};
    auto overshoot = [&](float dark, float bright) {
        const Plane result = applyUnsharpMask(step(dark, bright), mask, 1);
        return (result.at(20, 4) - bright) / (bright - dark);
    };
    const float onDisk = overshoot(40000, 50000);
    const float onProminence = overshoot(1300, 2600);
    const float unweakened = [&] {
        const Plane result = applyUnsharpMask(step(1300, 2600), {.sigma = 1.5f, .amount = 2}, 1);
        return (result.at(20, 4) - 2600) / 1300.0f;
    }();
    EXPECT_NEAR(onDisk, unweakened, 1e-4);
    // Near the step the blur is about 2400 of the threshold's 13107.
    EXPECT_GT(onProminence, 0.1f * unweakened);
    EXPECT_LT(onProminence, 0.25f * unweakened);
}

}  // namespace
}  // namespace pyrelume

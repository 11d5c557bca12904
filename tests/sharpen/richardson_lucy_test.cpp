#include "sharpen/richardson_lucy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "sharpen/gaussian_blur.h"
#include "sharpen/sharpen.h"
#include "sharpen/sharpen_text.h"
#include "sun_planes.h"

namespace pyrelume {
namespace {

// Plain Richardson-Lucy written out in double with the blur as a two-dimensional sum.
std::vector<double> referenceLucyRichardson(const Plane& observed, float sigma, int iterations) {
    const int radius = static_cast<int>(std::ceil(3 * sigma));
    std::vector<double> weights(2 * radius + 1);
    double sum = 0;
    for (int i = -radius; i <= radius; ++i) {
        sum += weights[i + radius] = std::exp(-double(i * i) / (2.0 * sigma * sigma));
    }
    const int w = observed.width;
    const int h = observed.height;
    auto blur = [&](const std::vector<double>& in) {
        std::vector<double> out(in.size());
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                double acc = 0;
                for (int j = -radius; j <= radius; ++j) {
                    for (int i = -radius; i <= radius; ++i) {
                        acc += weights[i + radius] * weights[j + radius] *
                               in[std::clamp(y + j, 0, h - 1) * w + std::clamp(x + i, 0, w - 1)];
                    }
                }
                out[y * w + x] = acc / (sum * sum);
            }
        }
        return out;
    };
    std::vector<double> estimate(observed.samples.begin(), observed.samples.end());
    for (int iteration = 0; iteration < iterations; ++iteration) {
        std::vector<double> ratio = blur(estimate);
        for (std::size_t i = 0; i < ratio.size(); ++i) {
            ratio[i] = observed.samples[i] / std::max(ratio[i], 1e-6);
        }
        const std::vector<double> correction = blur(ratio);
        for (std::size_t i = 0; i < ratio.size(); ++i) {
            estimate[i] *= correction[i];
        }
    }
    return estimate;
}

Plane smallScene(int width, int height) {
    fixtures::SunScene scene{.width = width,
                             .height = height,
                             .centreX = width * 0.45,
                             .centreY = height * 0.55,
                             .radius = std::min(width, height) * 0.35,
                             .fineStructure = 0.05,
                             .seeingSigma = 1.5,
                             .noise = 0.0015};
    return fixtures::sunPlane(scene);
}

// Frames smaller than the kernel included: they are deconvolved as well as they can be,
// with the edges repeated, and one thread or several give the same samples.
TEST(LucyRichardson, MatchesThePlainAlgorithmAtAnySize) {
    struct Case {
        int width, height;
        int iterations;
    };
    for (const Case c : {Case{1, 1, 3}, Case{5, 3, 10}, Case{2, 33, 5}, Case{48, 40, 12}}) {
        const Plane observed = smallScene(c.width, c.height);
        const LucyRichardson settings{.sigma = 1.7f, .iterations = c.iterations};
        const Plane single = deconvolveLucyRichardson(observed, settings, 1).estimate;
        EXPECT_EQ(single.samples, deconvolveLucyRichardson(observed, settings, 4).estimate.samples);
        const std::vector<double> expected =
            referenceLucyRichardson(observed, settings.sigma, c.iterations);
        for (std::size_t i = 0; i < expected.size(); ++i) {
            ASSERT_NEAR(single.samples[i], expected[i], 1e-3 * expected[i] + 1e-2)
                << c.width << "x" << c.height << " at " << i;
        }
    }
}

// With a count and without one: a frame without noise or detail gives no count a reason to
// stop early, and none may harm it.
TEST(LucyRichardson, BlackStaysBlackAndFlatStaysFlat) {
    for (const std::optional<int> iterations : {std::optional<int>(20), std::optional<int>()}) {
        for (const float level : {0.0f, 1234.0f}) {
            const Plane flat(20, 20, level);
            const Deconvolved result =
                deconvolveLucyRichardson(flat, {.sigma = 2, .iterations = iterations}, 2);
            EXPECT_EQ(result.iterations, iterations.value_or(result.iterations));
            EXPECT_LE(result.iterations, kLargestAutomaticIterations);
            for (const float sample : result.estimate.samples) {
                ASSERT_NEAR(sample, level, 1e-3f * level);
            }
        }
    }
}

// The error of the fine structure against the sharp scene, both seen through a one-pixel
// blur, on the disk away from its limb.
double fineStructureError(const Plane& picture, const Plane& sharp,
                          const fixtures::SunScene& scene) {
    const GaussianKernel onePixel = gaussianKernel(1);
    const Plane a = gaussianBlur(picture, onePixel, 2);
    const Plane b = gaussianBlur(sharp, onePixel, 2);
    double sum = 0;
    int count = 0;
    for (int y = 0; y < sharp.height; ++y) {
        for (int x = 0; x < sharp.width; ++x) {
            if (std::hypot(x - scene.centreX, y - scene.centreY) < 0.95 * scene.radius) {
                const double difference = a.at(x, y) - b.at(x, y);
                sum += difference * difference;
                ++count;
            }
        }
    }
    return std::sqrt(sum / count);
}

// A stacked 12-bit frame: mottled disk, spicule rim, prominences, a slightly oval disk,
// seeing of sigma 2 and 0.15 % noise. "--lr 2", which chooses its count, with the guard.
TEST(LucyRichardson, HalvesTheFineStructureErrorOfAStackedFrame) {
    fixtures::SunScene scene{.width = 400,
                             .height = 400,
                             .centreX = 200.3,
                             .centreY = 199.6,
                             .radius = 150,
                             .grain = 0,
                             .fineStructure = 0.03,
                             .rimLevel = 6000,
                             .flattening = 0.01,
                             .cameraBits = 12};
    const Plane sharp = fixtures::sunPlane(scene);
    scene.seeingSigma = 2;
    scene.noise = 0.0015;
    const Plane observed = fixtures::sunPlane(scene);
    const SharpenSettings settings{.lucyRichardson = parseLucyRichardson("2")};
    const Plane sharpened = sharpenPlane(observed, settings, 2).plane;
    const double before = fineStructureError(observed, sharp, scene);
    const double after = fineStructureError(sharpened, sharp, scene);
    EXPECT_LT(after, 0.5 * before) << "before " << before << ", after " << after;
}

// Fixed counts from 5 to 300, each at most a fifth more than the one before: near the best
// count the error changes far less than that.
std::vector<int> fixedCounts() {
    std::vector<int> counts;
    for (int count = 5; count < 300; count += std::max(1, count / 5)) {
        counts.push_back(count);
    }
    counts.push_back(300);
    return counts;
}

// Without a count the deconvolution stops near the best count for the frame's seeing, noise
// and depth, which the user cannot see: on a small mottled disk with a spicule rim and
// prominences, its error of the fine structure is within 10 % of the best fixed count's and
// below the observation's. Sharpened as "--lr SIGMA" and "--lr SIGMA:COUNT" are, guard on.
TEST(LucyRichardson, StopsByItselfNearTheBestCount) {
    for (const int bits : {12, 16}) {
        for (const double seeing : {1.5, 2.0, 3.0}) {
            for (const double noise : {0.0005, 0.0015, 0.005}) {
                fixtures::SunScene scene{.width = 128,
                                         .height = 128,
                                         .centreX = 64.3,
                                         .centreY = 63.6,
                                         .radius = 50,
                                         .grain = 0,
                                         .fineStructure = 0.03,
                                         .rimLevel = 6000,
                                         .flattening = 0.01,
                                         .cameraBits = bits};
                const Plane sharp = fixtures::sunPlane(scene);
                scene.seeingSigma = seeing;
                scene.noise = noise;
                const Plane observed = fixtures::sunPlane(scene);
                const auto sharpened = [&](std::optional<int> iterations) {
                    const LucyRichardson lucyRichardson{.sigma = static_cast<float>(seeing),
                                                        .iterations = iterations};
                    return sharpenPlane(observed, {.lucyRichardson = lucyRichardson}, 1);
                };
                double best = std::numeric_limits<double>::infinity();
                for (const int count : fixedCounts()) {
                    best = std::min(best, fineStructureError(sharpened(count).plane, sharp, scene));
                }
                const SharpenedPlane automatic = sharpened(std::nullopt);
                const double error = fineStructureError(automatic.plane, sharp, scene);
                SCOPED_TRACE(testing::Message()
                             << bits << "-bit, seeing " << seeing << ", noise " << noise
                             << ": chose " << automatic.chosenIterations.value_or(-1));
                ASSERT_TRUE(automatic.chosenIterations.has_value());
                EXPECT_LE(error, 1.1 * best);
                EXPECT_LT(error, fineStructureError(observed, sharp, scene));
            }
        }
    }
}

}  // namespace
}  // namespace pyrelume

/*
 * Checks the Gaussian kernel's shape and then the blur itself against a slow reference. Patterned
 * planes go through referenceBlur, a direct double-precision sum, and through gaussianBlur with
 * one thread and with three. The threaded results must agree exactly with each other, and with the
 * reference within a small tolerance.
 */
#include "sharpen/gaussian_blur.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace pyrelume {
namespace {

// Gives repeatable whole numbers from 0 to 999, which float holds exactly. They start 0, 919, 838,
// 757, so neighbours differ and a shifted or swapped sample shows up.
Plane patterned(int width, int height) {
    Plane plane(width, height);
    for (std::size_t i = 0; i < plane.samples.size(); ++i) {
        plane.samples[i] = static_cast<float>((i * 7919) % 1000);
    }
    return plane;
}

// The blur as a plain two-dimensional sum over the full kernel, edges repeated, in double.
Plane referenceBlur(const Plane& source, float sigma) {
    // The same radius the kernel test demands: sigma 2 gives 6 and so 13 weights, sigma 0.3 gives
    // 1 and so 3.
    const int radius = static_cast<int>(std::ceil(3 * sigma));
    std::vector<double> weights(2 * radius + 1);
    for (int i = -radius; i <= radius; ++i) {
        weights[i + radius] = std::exp(-double(i * i) / (2.0 * sigma * sigma));
    }
    const double sum = std::accumulate(weights.begin(), weights.end(), 0.0);
    Plane result(source.width, source.height);
    for (int y = 0; y < source.height; ++y) {
        for (int x = 0; x < source.width; ++x) {
            double acc = 0;
            for (int j = -radius; j <= radius; ++j) {
                for (int i = -radius; i <= radius; ++i) {
                    // Clamping repeats the edge pixels: at x = 0 in a picture 3 wide, i = -6 reads
                    // column 0 and i = 6 reads column 2.
                    acc += weights[i + radius] * weights[j + radius] *
                           source.at(std::clamp(x + i, 0, source.width - 1),
                                     std::clamp(y + j, 0, source.height - 1));
                }
            }
            // The weights are not normalised beforehand. Each term multiplies two of them, so the
            // total weight is sum squared.
            result.row(y)[x] = static_cast<float>(acc / (sum * sum));
        }
    }
    return result;
}

TEST(GaussianKernel, RadiusIsThreeSigmaAndWeightsSumToOne) {
    for (const float sigma : {0.1f, 0.5f, 2.0f, 7.3f, 20.0f}) {
        const GaussianKernel kernel = gaussianKernel(sigma);
        EXPECT_EQ(kernel.radius, static_cast<int>(std::ceil(3 * sigma)));
        // The kernel stores the centre and one side only, so each weight after the first counts
        // twice.
        double sum = kernel.weights[0];
        for (int i = 1; i <= kernel.radius; ++i) {
            sum += 2.0 * kernel.weights[i];
            EXPECT_LT(kernel.weights[i], kernel.weights[i - 1]);
        }
        EXPECT_NEAR(sum, 1.0, 1e-6) << sigma;
    }
}

// Pictures narrower, lower or both than the kernel, and one large enough to be split into
// bands, against the plain sum; one thread and several give the same samples.
TEST(GaussianBlur, MatchesThePlainSumAtAnySizeAndThreadCount) {
    struct Case {
        int width, height;
        float sigma;
    };
    for (const Case c : {Case{1, 1, 2}, Case{3, 2, 2}, Case{1, 40, 1.5f}, Case{40, 1, 1.5f},
                         Case{37, 70, 2}, Case{64, 64, 0.3f}}) {
        const Plane source = patterned(c.width, c.height);
        const Plane expected = referenceBlur(source, c.sigma);
        const Plane single = gaussianBlur(source, gaussianKernel(c.sigma), 1);
        const Plane threaded = gaussianBlur(source, gaussianKernel(c.sigma), 3);
        // Exact equality, without tolerance: the split into bands must not change even the last
        // bit of a sample.
        EXPECT_EQ(single.samples, threaded.samples) << c.width << "x" << c.height;
        for (std::size_t i = 0; i < expected.samples.size(); ++i) {
            ASSERT_NEAR(single.samples[i], expected.samples[i], 2e-3)
                << c.width << "x" << c.height << " at " << i;
        }
    }
}

}  // namespace
}  // namespace pyrelume

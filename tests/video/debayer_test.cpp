#include "video/debayer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pyrelume {
namespace {

// A colour picture of smooth slopes and its mosaic under each pattern: the interpolation must
// give the colours back, exactly on flat colour and closely on slopes (where the Laplacian
// correction is exact for straight ones).
TEST(Debayer, GivesTheColoursOfEveryPatternBack) {
    constexpr int kWidth = 24;
    constexpr int kHeight = 20;
    const auto colourAt = [](int x, int y, int c) {
        return static_cast<double>(8000 + 1000 * c + (c + 1) * 150 * x + (3 - c) * 90 * y);
    };
    static constexpr int kCells[4][4] = {{0, 1, 1, 2}, {1, 0, 2, 1}, {1, 2, 0, 1}, {2, 1, 1, 0}};
    for (const BayerPattern pattern :
         {BayerPattern::Rggb, BayerPattern::Grbg, BayerPattern::Gbrg, BayerPattern::Bggr}) {
        SCOPED_TRACE(static_cast<int>(pattern));
        std::vector<std::uint16_t> mosaic(kWidth * kHeight);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const int colour = kCells[static_cast<int>(pattern)][(y & 1) * 2 + (x & 1)];
                mosaic[y * kWidth + x] = static_cast<std::uint16_t>(colourAt(x, y, colour));
            }
        }
        const Image16 rgb = debayer(mosaic, kWidth, kHeight, pattern);
        ASSERT_EQ(rgb.channels(), 3);
        double worst = 0;
        for (int y = 2; y < kHeight - 2; ++y) {
            for (int x = 2; x < kWidth - 2; ++x) {
                for (int c = 0; c < 3; ++c) {
                    worst = std::max(worst, std::abs(rgb.sample(x, y, c) - colourAt(x, y, c)));
                }
            }
        }
        EXPECT_LE(worst, 1.0);
    }
    // A flat colour stays flat to the edges.
    std::vector<std::uint16_t> flat(kWidth * kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            flat[y * kWidth + x] =
                static_cast<std::uint16_t>(((x ^ y) & 1) ? 30000 : 10000 + 10000 * (y & 1));
        }
    }
    const Image16 rgb = debayer(flat, kWidth, kHeight, BayerPattern::Rggb);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            EXPECT_EQ(rgb.sample(x, y, 0), 10000);
            EXPECT_EQ(rgb.sample(x, y, 1), 30000);
            EXPECT_EQ(rgb.sample(x, y, 2), 20000);
        }
    }
}

}  // namespace
}  // namespace pyrelume

/*
 * Checks two functions against answers worked out independently. floorSqrt is compared with a
 * table of whole-number roots that reaches the largest signed 64-bit value. ringSpan, which gives
 * the run of columns a row shares with a ring, is compared with a brute-force distance test over a
 * small grid. Both work on exact integers, so the comparisons allow no tolerance.
 */
#include "image/ring_span.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace pyrelume {
namespace {

TEST(FloorSqrt, IsExactAroundSquaresUpToTheTopOf64Bits) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    const struct {
        std::int64_t n;
        std::int64_t root;
    } cases[] = {
        {0, 0},
        {1, 1},
        {3, 1},
        {4, 2},
        {8, 2},
        {9, 3},
        {2147395600, 46340},  // 46340^2
        {2147395599, 46339},
        // Doubles cannot hold these exactly; a plain floating-point root is one off for some.
        {999999999999999999, 999999999},
        {1000000000000000000, 1000000000},
        {4611686014132420609, 2147483647},  // (2^31 - 1)^2
        {4611686014132420608, 2147483646},
        {kMax, 3037000499},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(floorSqrt(c.n), c.root) << c.n;
    }
}

// A run of the row must hold exactly the pixels a per-pixel distance test picks.
TEST(RingSpan, MatchesAPixelByPixelTest) {
    // Both bounds are squared distances and inclusive. For 16..25 at dy = 3, dx * dx must lie in
    // 7..16, so the run is 3..4. The pair 100, 99 holds no distance, so its span must contain no
    // column.
    const struct {
        std::int64_t low;
        std::int64_t high;
    } rings[] = {{0, 0}, {0, 25}, {1, 121}, {16, 25}, {26, 30}, {49, 64}, {100, 99}};
    for (const auto& ring : rings) {
        for (std::int64_t dy = -12; dy <= 12; ++dy) {
            const RingSpan span = ringSpan(dy, ring.low, ring.high);
            for (std::int64_t dx = 0; dx <= 12; ++dx) {
                const std::int64_t d2 = dx * dx + dy * dy;
                const bool inRing = d2 >= ring.low && d2 <= ring.high;
                const bool inSpan = dx >= span.nearest && dx <= span.farthest;
                EXPECT_EQ(inSpan, inRing)
                    << "ring " << ring.low << ".." << ring.high << ", dy " << dy << ", dx " << dx;
            }
        }
    }
}

}  // namespace
}  // namespace pyrelume

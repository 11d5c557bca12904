#pragma once

#include <cmath>
#include <cstdint>

namespace pyrelume {

// The largest k with k * k <= n, for 0 <= n. Exact over the whole 64-bit range: the
// floating-point square root only gives the first guess.
inline std::int64_t floorSqrt(std::int64_t n) {
    const auto value = static_cast<std::uint64_t>(n);
    auto root = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(n)));
    while (root * root > value) {
        --root;
    }
    while ((root + 1) * (root + 1) <= value) {
        ++root;
    }
    return static_cast<std::int64_t>(root);
}

// The horizontal distances |dx| of the pixels of one row, dy away from a centre, whose squared
// distance dx^2 + dy^2 lies within [low, high]. Circle and ring scans take whole runs of a row
// from it, so they match a pixel-by-pixel distance test exactly without making one.
struct RingSpan {
    std::int64_t nearest = 0;
    std::int64_t farthest = -1;
    bool empty() const { return nearest > farthest; }
};

// dy^2 and high must fit 64 bits.
inline RingSpan ringSpan(std::int64_t dy, std::int64_t low, std::int64_t high) {
    const std::int64_t dySquared = dy * dy;
    if (dySquared > high) {
        return {};
    }
    const std::int64_t nearestSquared = low - dySquared;
    return {nearestSquared <= 0 ? 0 : floorSqrt(nearestSquared - 1) + 1,
            floorSqrt(high - dySquared)};
}

}  // namespace pyrelume

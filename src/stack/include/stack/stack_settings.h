#pragma once

namespace pyrelume {

// How a video is stacked, as a person chooses it.
struct StackSettings {
    double keepPercent = 25;  // the share of the frames each alignment point keeps: its best
    int pointSize = 40;       // the side of an alignment point's patch, pixels

    bool operator==(const StackSettings&) const = default;
};

// The least and most a point's side may be: smaller patches hold too little to align on,
// larger ones follow the air's warp too coarsely to be worth the name.
inline constexpr int kSmallestPointSize = 16;
inline constexpr int kLargestPointSize = 256;

}  // namespace pyrelume

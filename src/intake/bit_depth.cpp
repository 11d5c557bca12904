#include "intake/bit_depth.h"

#include <algorithm>

namespace pyrelume {

namespace {

constexpr int kSampleCount = 100;

// The last index of a segment starting at a quarter of the extent; the step only widens it.
int segmentEnd(int extent) {
    const int step = std::max(extent / 100, 1);
    return std::min(extent / 4 + kSampleCount * step, extent - 1);
}

}  // namespace

int detectImageBitDepth(const Bitmap32& bitmap) {
    if (bitmap.empty()) {
        return 8;
    }
    const int width = bitmap.width();
    const int height = bitmap.height();
    int maxValue = 0;

    const int lastX = segmentEnd(width);
    for (int x = width / 4; x <= lastX; ++x) {
        maxValue = std::max<int>(maxValue, blueOf(bitmap.pixel(x, height / 2)));
    }
    const int column = width / 2;
    const int lastY = segmentEnd(height);
    for (int y = height / 4; y <= lastY; ++y) {
        maxValue = std::max<int>(maxValue, blueOf(bitmap.pixel(column, y)));
    }

    if (maxValue > 63) {
        return 14;
    }
    if (maxValue > 15) {
        return 12;
    }
    return maxValue > 3 ? 10 : 8;
}

}  // namespace pyrelume

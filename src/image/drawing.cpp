#include "image/drawing.h"

#include <algorithm>
#include <cstdint>

#include "image/ring_span.h"

namespace pyrelume {

namespace {

// Keeps the squared outer bound within 64 bits for any 32-bit radius.
constexpr int kMaxPenWidth = 1000;

// The part of [first, last] that lies within [0, size), as a half-open range; 64-bit so that
// ends computed from extreme centres and offsets cannot wrap.
struct Clipped {
    int begin;
    int end;
};

Clipped clip(std::int64_t first, std::int64_t last, int size) {
    const std::int64_t begin = std::clamp<std::int64_t>(first, 0, size);
    const std::int64_t end = std::clamp<std::int64_t>(last + 1, begin, size);
    return {static_cast<int>(begin), static_cast<int>(end)};
}

void fillRow(Bitmap32& bitmap, int y, std::int64_t first, std::int64_t last, Color32 color) {
    const Clipped columns = clip(first, last, bitmap.width());
    std::fill(bitmap.row(y) + columns.begin, bitmap.row(y) + columns.end, color);
}

// (radius - half)^2 rounded up and (radius + half)^2 rounded down, half being penWidth / 2:
// the squared distances a pixel of the outline may have. An odd pen puts both bounds halfway
// between whole numbers, (k + 1/2)^2 = k^2 + k + 1/4, which is why odd and even differ.
struct SquaredBounds {
    std::int64_t low;
    std::int64_t high;
};

SquaredBounds outlineBounds(std::int64_t radius, std::int64_t penWidth) {
    const std::int64_t halfDown = penWidth / 2;
    if (penWidth % 2 == 0) {
        const std::int64_t inner = std::max<std::int64_t>(radius - halfDown, 0);
        const std::int64_t outer = radius + halfDown;
        return {inner * inner, outer * outer};
    }
    const std::int64_t inner = radius - halfDown - 1;  // radius - half = inner + 1/2
    const std::int64_t outer = radius + halfDown;      // radius + half = outer + 1/2
    return {inner < 0 ? 0 : inner * inner + inner + 1, outer * outer + outer};
}

std::uint8_t blendChannel(unsigned front, unsigned back, unsigned weight) {
    return static_cast<std::uint8_t>((front * weight + back * (255 - weight) + 127) / 255);
}

}  // namespace

void fillRect(Bitmap32& bitmap, int left, int top, int right, int bottom, Color32 color) {
    const Clipped rows = clip(top, std::int64_t{bottom} - 1, bitmap.height());
    for (int y = rows.begin; y < rows.end; ++y) {
        fillRow(bitmap, y, left, std::int64_t{right} - 1, color);
    }
}

void drawCircleOutline(Bitmap32& bitmap, Point center, int radius, int penWidth, Color32 color) {
    if (radius < 0) {
        return;
    }
    const SquaredBounds bounds = outlineBounds(radius, std::clamp(penWidth, 1, kMaxPenWidth));
    const std::int64_t reach = floorSqrt(bounds.high);
    const Clipped rows =
        clip(std::int64_t{center.Y} - reach, std::int64_t{center.Y} + reach, bitmap.height());
    for (int y = rows.begin; y < rows.end; ++y) {
        const RingSpan span = ringSpan(y - std::int64_t{center.Y}, bounds.low, bounds.high);
        if (span.empty()) {
            continue;
        }
        fillRow(bitmap, y, center.X - span.farthest, center.X - span.nearest, color);
        fillRow(bitmap, y, center.X + span.nearest, center.X + span.farthest, color);
    }
}

int circlePenWidth(std::int64_t viewArea) {
    if (viewArea > 10000000) {
        return 10;
    }
    if (viewArea > 5000000) {
        return 6;
    }
    return viewArea > 1000000 ? 3 : 1;
}

void blendOver(Bitmap32& target, const Bitmap32& overlay, int left, int top) {
    const Clipped rows = clip(top, std::int64_t{top} + overlay.height() - 1, target.height());
    const Clipped columns = clip(left, std::int64_t{left} + overlay.width() - 1, target.width());
    for (int y = rows.begin; y < rows.end; ++y) {
        const Color32* front = overlay.row(y - top);
        Color32* back = target.row(y);
        for (int x = columns.begin; x < columns.end; ++x) {
            const Color32 f = front[x - left];
            const Color32 b = back[x];
            const unsigned weight = alphaOf(f);
            back[x] = color32(
                static_cast<std::uint8_t>(weight + (alphaOf(b) * (255 - weight) + 127) / 255),
                blendChannel(redOf(f), redOf(b), weight),
                blendChannel(greenOf(f), greenOf(b), weight),
                blendChannel(blueOf(f), blueOf(b), weight));
        }
    }
}

}  // namespace pyrelume

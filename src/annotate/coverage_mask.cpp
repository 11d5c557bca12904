/*
 * Rasterizes strokes, triangles, rectangles and other masks into a grid of one coverage byte a
 * pixel, 0 for untouched and 255 for full. The drawing methods all write through cover, which
 * clips to the grid and keeps the larger value, so overlapping shapes never add up and their order
 * does not matter. Once drawing is done, trimmed cuts the grid down to its covered part, and inked
 * turns coverage into the alpha of a coloured bitmap.
 */
#include "coverage_mask.h"

#include <algorithm>
#include <cmath>

namespace pyrelume {
namespace {

std::uint8_t coverageByte(double fraction) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(fraction, 0.0, 1.0) * 255.0));
}

double distanceToSegment(PicturePoint p, PicturePoint a, PicturePoint b) {
    const double abX = b.x - a.x, abY = b.y - a.y;
    const double lengthSquared = abX * abX + abY * abY;
    // The projection is clamped to the segment's ends, which gives strokes round caps. A segment
    // of zero length would divide by zero, so its distance is taken to a.
    const double along =
        lengthSquared > 0
            ? std::clamp(((p.x - a.x) * abX + (p.y - a.y) * abY) / lengthSquared, 0.0, 1.0)
            : 0.0;
    return std::hypot(p.x - (a.x + along * abX), p.y - (a.y + along * abY));
}

// Positive on one side of the line through a and b, negative on the other.
double sideOf(PicturePoint p, PicturePoint a, PicturePoint b) {
    return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

}  // namespace

// The cast widens width before the multiplication, so the product is not computed in int. Neither
// side may be negative.
CoverageMask::CoverageMask(int width, int height)
    : width_(width), height_(height), coverage_(static_cast<std::size_t>(width) * height, 0) {}

void CoverageMask::cover(int x, int y, std::uint8_t coverage) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        return;
    }
    std::uint8_t& pixel = coverage_[index(x, y)];
    pixel = std::max(pixel, coverage);
}

void CoverageMask::strokeSegment(PicturePoint a, PicturePoint b, double strokeWidth) {
    // A pixel is covered by the part of it within half the width of the segment; its
    // distance from the centre measured against a one-pixel ramp gives that closely enough.
    const double reach = strokeWidth / 2 + 1;
    // Coverage reaches zero half a pixel beyond the stroke's edge, so this box holds every pixel
    // the stroke can touch.
    const int left = static_cast<int>(std::floor(std::min(a.x, b.x) - reach));
    const int right = static_cast<int>(std::ceil(std::max(a.x, b.x) + reach));
    const int top = static_cast<int>(std::floor(std::min(a.y, b.y) - reach));
    const int bottom = static_cast<int>(std::ceil(std::max(a.y, b.y) + reach));
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            const double distance = distanceToSegment({x + 0.5, y + 0.5}, a, b);
            // With a width of 2, distances of 0.5, 1 and 1.5 give 255, 128 and 0.
            cover(x, y, coverageByte(strokeWidth / 2 + 0.5 - distance));
        }
    }
}

void CoverageMask::fillTriangle(PicturePoint a, PicturePoint b, PicturePoint c) {
    // Counts which of 4 x 4 points spread over each pixel lie inside.
    constexpr int kSamplesPerSide = 4;
    // The corners may come in either winding; this sign makes all three side tests non-negative
    // for inside points.
    const double orientation = sideOf(c, a, b) < 0 ? -1.0 : 1.0;
    const int left = static_cast<int>(std::floor(std::min({a.x, b.x, c.x})));
    const int right = static_cast<int>(std::ceil(std::max({a.x, b.x, c.x})));
    const int top = static_cast<int>(std::floor(std::min({a.y, b.y, c.y})));
    const int bottom = static_cast<int>(std::ceil(std::max({a.y, b.y, c.y})));
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            int inside = 0;
            for (int sy = 0; sy < kSamplesPerSide; ++sy) {
                for (int sx = 0; sx < kSamplesPerSide; ++sx) {
                    const PicturePoint p{x + (sx + 0.5) / kSamplesPerSide,
                                         y + (sy + 0.5) / kSamplesPerSide};
                    inside += orientation * sideOf(p, a, b) >= 0 &&
                              orientation * sideOf(p, b, c) >= 0 &&
                              orientation * sideOf(p, c, a) >= 0;
                }
            }
            // Eight of the 16 points inside give 0.5, stored as 128.
            cover(x, y, coverageByte(inside / double(kSamplesPerSide * kSamplesPerSide)));
        }
    }
}

// The right and bottom edges are exclusive.
void CoverageMask::fillRect(int left, int top, int right, int bottom) {
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            cover(x, y, 255);
        }
    }
}

void CoverageMask::stamp(const CoverageMask& other, int left, int top) {
    for (int y = 0; y < other.height_; ++y) {
        for (int x = 0; x < other.width_; ++x) {
            cover(left + x, top + y, other.at(x, y));
        }
    }
}

CoverageMask::Trimmed CoverageMask::trimmed() const {
    // The bounds start inverted, and right and bottom are exclusive: covered columns 3 to 7 give 3
    // and 8.
    int left = width_, right = 0, top = height_, bottom = 0;
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            if (at(x, y) != 0) {
                left = std::min(left, x);
                right = std::max(right, x + 1);
                top = std::min(top, y);
                bottom = std::max(bottom, y + 1);
            }
        }
    }
    // One covered pixel sets the bounds on both axes, so checking the columns is enough to detect
    // an empty mask.
    if (left >= right) {
        return {};
    }
    Trimmed result{CoverageMask(right - left, bottom - top), left, top};
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            result.mask.coverage_[result.mask.index(x - left, y - top)] = at(x, y);
        }
    }
    return result;
}

Bitmap32 CoverageMask::inked(Color32 ink) const {
    Bitmap32 overlay(width_, height_);
    for (int y = 0; y < height_; ++y) {
        Color32* row = overlay.row(y);
        for (int x = 0; x < width_; ++x) {
            // Adding 127 rounds to nearest: ink alpha 128 at coverage 128 gives 64. Opaque ink
            // reproduces the coverage exactly.
            row[x] =
                withAlpha(ink, static_cast<std::uint8_t>((alphaOf(ink) * at(x, y) + 127) / 255));
        }
    }
    return overlay;
}

}  // namespace pyrelume

#pragma once

#include <cstdint>
#include <vector>

#include "annotate/annotation.h"
#include "image/bitmap32.h"

namespace pyrelume {

// How much of each pixel the ink covers, 0 to 255: the shapes of one element drawn before
// the element is placed, so that its size is known and its pixels are blended once.
class CoverageMask {
public:
    CoverageMask() = default;
    CoverageMask(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    std::uint8_t at(int x, int y) const { return coverage_[index(x, y)]; }
    // Where shapes overlap, the pixel keeps the larger coverage, so that a crossing of two
    // strokes is no darker than either.
    void cover(int x, int y, std::uint8_t coverage);

    // A stroke of the given width with round ends from a to b, in mask pixels.
    void strokeSegment(PicturePoint a, PicturePoint b, double strokeWidth);
    void fillTriangle(PicturePoint a, PicturePoint b, PicturePoint c);
    // The pixels left <= x < right, top <= y < bottom, fully covered.
    void fillRect(int left, int top, int right, int bottom);
    // Lays another mask over this one with its top-left pixel at (left, top).
    void stamp(const CoverageMask& other, int left, int top);

    // The smallest part holding every covered pixel, and where it lies in this mask; empty
    // when nothing is covered.
    struct Trimmed;
    Trimmed trimmed() const;

    // A picture of the ink whose alpha is the ink's own times the coverage, for blendOver.
    Bitmap32 inked(Color32 ink) const;

private:
    std::size_t index(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
               static_cast<std::size_t>(x);
    }

    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> coverage_;
};

struct CoverageMask::Trimmed {
    CoverageMask mask;
    int left = 0, top = 0;
};

}  // namespace pyrelume

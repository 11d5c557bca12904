#pragma once

#include "image/bitmap32.h"
#include "image/image16.h"

namespace pyrelume {

// Mirrors applied to a frame before it is turned: for diagonals and mirrors in the optical path.
enum class Flip { None, Horizontal, Vertical, Both };

// A square view of a frame around its disk: the disk's centre at the view's centre, the
// frame turned clockwise by `clockwiseDegrees` (after `flip`), `side` pixels a side covering
// 2 x `halfWidth` source pixels; `rows` high instead when given, for a frame moved as a whole.
// Samples come from a Catmull-Rom bicubic over the source (over the means of blocks about an
// output pixel wide when the view shrinks the source by 1.5 or more, so that fine detail does
// not alias), held within the range of their neighbours so a sharp limb rings neither up nor
// down; what lies beyond the source is
// `background`, or with `fillWithSky` the median of the source's border in each channel, so the
// frame's edge does not show as a step in the sky.
struct OrientedView {
    double centreX;
    double centreY;
    double clockwiseDegrees = 0;
    Flip flip = Flip::None;
    double halfWidth;
    int side;
    int rows = 0;  // 0: side
    std::uint16_t background = 0;
    bool fillWithSky = false;
};

// Where the source's point (x, y) lands in the view: the inverse of the view's sampling.
struct ViewPoint {
    double u;
    double v;
};
ViewPoint viewPointOf(const OrientedView& view, double x, double y);

// Throws ImageSizeError when the view is larger than a picture may be.
Image16 orientView(const Image16& source, const OrientedView& view);
// The same of an 8-bit picture, its samples widened to 16 bits (x 257) as they are read: one
// channel for a gray picture (a gray bitmap's byte, or the blue of a colour one whose red, green
// and blue are equal everywhere), else red, green and blue.
Image16 orientView(const Bitmap32& source, const OrientedView& view);

}  // namespace pyrelume

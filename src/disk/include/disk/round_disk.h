#pragma once

#include "disk/ellipse_fit.h"
#include "image/bitmap32.h"
#include "image/image16.h"

namespace pyrelume {

// Makes an oval disk round: the frame is stretched along the ellipse's minor axis, about its
// centre, by major / minor, so the disk becomes a circle of the major semi-axis and no detail
// is squeezed away. The frame keeps its size; what the stretch moves beyond it is dropped and
// what it brings in from beyond the source is 0 in every channel (alpha included). Samples are
// interpolated bilinearly, rounded to the nearest value; the edge pixels of the source extend
// half a pixel, so the frame's border does not darken.
Bitmap32 roundDisk(const Bitmap32& image, const EllipseFit& ellipse);
Image16 roundDisk(const Image16& image, const EllipseFit& ellipse);

// The round disk's circle: the ellipse's centre and major semi-axis.
CircleFit roundedCircle(const EllipseFit& ellipse);

}  // namespace pyrelume

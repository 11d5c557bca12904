#pragma once

#include <cstdint>

#include "image/bitmap32.h"
#include "image/image16.h"
#include "image/point.h"

namespace pyrelume {

// Softens the seam around a pasted disk of the given radius around center. The ring is every
// pixel of the square reaching radius + 1 from the centre whose squared distance lies within
// (radius - 2)^2 to (radius + 10)^2: 2 pixels inside the limb, and outside it 1 pixel along the
// axes but up to 10 toward the diagonals, the square being the limit there. Scanning the square
// top to bottom, each row left to right, every ring pixel inside the image becomes the 3 x 3
// mean (integer division, truncating) of itself and its neighbours inside the image, with
// alpha 0. The work is in place: a mean taken later in the scan sees the ring pixels above and
// to the left already blended, which is part of the result.
void blendSeam(Bitmap32& right, Point center, std::int32_t radius);
// The same at full depth, every channel of each pixel; alpha aside, reduced to 8 bits it is the
// 8-bit blend to within the rounding of its means.
void blendSeam(Image16& right, Point center, std::int32_t radius);

}  // namespace pyrelume

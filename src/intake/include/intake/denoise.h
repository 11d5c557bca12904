#pragma once

#include "image/bitmap32.h"

namespace pyrelume {

// Smooths the bitmap in place with the 3 x 3 Gaussian kernel (1 2 1 / 2 4 2 / 1 2 1) / 16,
// row by row from the top, each row from the left. The work is done in place, so the three
// neighbours above a pixel and the one to its left have already been filtered when it is
// computed, which makes the result lopsided; that order is part of the result. Each channel is
// rounded to the nearest integer, halves to the even neighbour. Written pixels get alpha 255;
// the outer frame (first and last row and column) is left alone, and a bitmap narrower or lower
// than 3 pixels is not changed at all.
void applyGaussianFilter(Bitmap32& bitmap);

}  // namespace pyrelume

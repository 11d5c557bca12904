#pragma once

#include "image/bitmap32.h"

namespace pyrelume {

// Estimates the camera dynamic from the largest blue byte found on two sampling segments:
// row H/2 from column W/4 to min(W/4 + 100 * max(W/100, 1), W - 1), and column W/2 from row
// H/4 to min(H/4 + 100 * max(H/100, 1), H - 1), walked pixel by pixel (integer divisions).
// Returns 14 when that byte is above 63, 12 above 15, 10 above 3, else 8; an empty bitmap
// gives 8. No other pixel is read.
int detectImageBitDepth(const Bitmap32& bitmap);

}  // namespace pyrelume

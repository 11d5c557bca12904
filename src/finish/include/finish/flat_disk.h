#pragma once

#include "finish/limb_circle.h"
#include "image/image16.h"

namespace pyrelume {

// Evens out the disk of `picture` from centre to limb: the limb darkening (a law in
// mu = sqrt(1 - (r / R)^2), cubic, fitted to the medians of one-pixel rings out to 0.96 R) and an
// uneven illumination across it (a quadratic in x and y, fitted to what the law leaves) are
// divided out, so the disk keeps the level of its centre. The gain stops changing at 0.97 R,
// where the seeing starts to blur the edge, holds to the limb, and falls smoothly to 1 at
// `feather` pixels beyond it: the brightness stays continuous across the limb and the pixels
// beyond the limb plus the feather keep their values. A disk of less than 16 pixels of radius,
// or one too little of which lies in the picture to measure, is left as it is.
void flattenDisk(Image16& picture, const LimbCircle& limb, double feather);

}  // namespace pyrelume

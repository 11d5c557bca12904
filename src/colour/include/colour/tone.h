#pragma once

#include "image/bitmap32.h"

namespace pyrelume {

// The gamma curve of "Gamma -" (0.9f) and "Gamma +" (1.1f): each colour byte c becomes
// 255 * (c / 255) ^ (1 / gamma) in double precision, the exponent taken from the float as
// passed, rounded half to even; 0 and 255 stay. Every pixel is written with alpha 0.
// Throws std::invalid_argument unless gamma is positive and finite.
void adjustGamma(Bitmap32& bitmap, float gamma);

enum class StretchOutcome { Stretched, AlreadyStretched };

// The contrast stretch: the mean luminance of the ten darkest pixels maps to 0 and that of the
// ten brightest to 255, the same linear map applied to each colour byte, rounded half to even
// and clamped. Luminance is (byte0 + byte1 + byte2) div 3. An image with fewer than ten pixels
// keeps the untouched list entries (255 dark, 0 bright) in the means.
// When the means are already 0 and 255 (within 0.001) nothing is written and AlreadyStretched
// comes back. Otherwise every pixel is written with alpha 0; when the dark mean is not below
// the bright one the colour bytes keep their values.
StretchOutcome stretchImage(Bitmap32& bitmap);

}  // namespace pyrelume

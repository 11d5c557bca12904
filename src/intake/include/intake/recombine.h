#pragma once

#include <cstdint>

#include "image/bitmap32.h"

namespace pyrelume {

// How far the prominence view lifts the faint levels.
enum class Intensity { Standard = 0, Bright = 1, Extreme = 2, None = 3 };

// Rebuilds the right image from the high layer and the low layer it holds, pixel by pixel and
// channel by channel (alpha of both inputs ignored):
//   1. C = ((HighC & 63) << 2) | (LowC >> 6): the high byte two bits up, the freed bits from
//      the top of the low byte.
//   2. When any channel wrapped (C < HighC) or HighR > 80, every channel becomes
//      min(HighC * HighC, 255).
//   3. Standard: C = 4C / 5 (truncated); Extreme: C = min(3C, 255); Bright: unchanged.
//      None is never asked for by the load command; it is taken like Bright.
//   4. C = C - bgVal when that is above 0, else 0; a negative bgVal can lift C no higher
//      than 255.
//   5. The right pixel becomes alpha 255 and the three channels.
// Precondition: right has the size of high.
void recombineLayers(const Bitmap32& high, Bitmap32& right, Intensity intensity,
                     std::int32_t bgVal);

}  // namespace pyrelume

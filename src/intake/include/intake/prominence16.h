#pragma once

#include <cstdint>

#include "image/image16.h"
#include "intake/recombine.h"

namespace pyrelume {

// The prominence view at full depth: what recombineLayers makes of a frame, without dropping
// the bits below the top eight. Each sample V becomes
//   P = min(4 V, 65535)                              (two bits up, saturated)
//   Standard: 4 P / 5; Extreme: min(3 P, 65535); Bright: P; None: V itself (no gain at all)
//   minus 257 bgVal, held within 0..65535.
// With `denoise`, the result is then smoothed by the 3 x 3 binomial kernel of the 8-bit
// denoise (1 2 1 / 2 4 2 / 1 2 1, over 16), from the unsmoothed neighbours; the outermost rows
// and columns keep their values. Reduced to 8 bits it gives the 8-bit view to within the 8-bit
// view's own rounding (it truncates to the top byte before the gain).
Image16 prominenceView16(const Image16& source, Intensity intensity, std::int32_t bgVal,
                         bool denoise);

}  // namespace pyrelume

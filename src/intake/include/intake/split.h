#pragma once

#include "image/bitmap32.h"

namespace pyrelume {

// The camera dynamics (bits per sample) a load accepts: 8, 10, 12, 14 and 16.
bool isAcceptedCameraDepth(int cameraDepth);

struct Layers {
    Bitmap32 high;
    Bitmap32 low;
};

// Splits decoded 8-bit pixels (the red, green and blue bytes of each pixel; alpha is ignored)
// into the high layer, which keeps the three bytes, and the low layer, which keeps the bits of
// the red byte that lie below the camera's top eight:
//
//   depth 8 or 16   low = R, G, B (the decoded pixel itself)
//   depth 10        low = R & 3 in all three channels
//   depth 12        low = R & 15 in all three channels
//   depth 14        low = R & 63 in all three channels
//
// Both layers get alpha 0. Precondition: isAcceptedCameraDepth(cameraDepth).
Layers splitLayers(const Bitmap32& decoded, int cameraDepth);
// The same, taking over the pixels of a gray picture for the high layer.
Layers splitLayers(Bitmap32&& decoded, int cameraDepth);

}  // namespace pyrelume

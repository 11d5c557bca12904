#pragma once

#include <cstdint>

#include "image/bitmap32.h"

namespace pyrelume {

// Value limited to min..max.
std::int32_t Clamp(std::int32_t value, std::int32_t min, std::int32_t max);

// The window's background: pixel (x, y) has the colour C(max(x, y)) of a
// gradient from teal (0, 128, 128) at the top-left corner to silver
// (192, 192, 192) over the larger side, opaque.
Bitmap32 backgroundGradient(int width, int height);

// The whole image scaled into a viewer of viewerWidth x viewerHeight: the
// single-precision scale of the tighter side, sizes rounded half to even,
// nearest-neighbour pixels. An empty image has no finite scale and throws
// RangeError.
Bitmap32 fitToViewer(const Bitmap32& image, int viewerWidth, int viewerHeight);

}  // namespace pyrelume

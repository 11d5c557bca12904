#pragma once

#include <string>

#include "image/bitmap32.h"

namespace pyrelume::assets {

// The program's icon: the Sun in H-alpha light, an orange disk darkening to its limb with
// prominences rising from it against a dark sky. One description of its shapes gives both
// the scalable SVG and the pixel pictures, so the two always agree.

// The icon as an SVG document of 256 x 256 units.
std::string iconSvg();

// The icon in size x size pixels: straight (not premultiplied) colours, transparent
// outside the sky, each pixel the mean of 8 x 8 samples.
Bitmap32 renderIcon(int size);

}  // namespace pyrelume::assets

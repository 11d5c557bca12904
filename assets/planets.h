#pragma once

#include "image/bitmap32.h"

namespace pyrelume::assets {

// The Earth, round, in a size x size picture.
Bitmap32 renderEarth(int size);

// Jupiter in a picture of the given width whose height follows the planet's flattening
// (polar over equatorial diameter, 0.935), as the overlay keeps a picture's aspect ratio.
Bitmap32 renderJupiter(int width);

}  // namespace pyrelume::assets

#pragma once

#include <vector>

#include "colour/palette.h"
#include "image/image16.h"

namespace pyrelume {

// Colours a 16-bit picture through a palette strip without its 256 steps: the gray level g
// (the sample of a gray picture, the blue sample of a colour one) falls between two entries of
// the H-entry strip, at position
//   Colorize: (H - 1) (65535 - g) / 65535     bright pixels toward the top of the strip
//   Negative: (H - 1) g / 65535               dark pixels toward the top of the strip
// and the red, green and blue of the two entries are interpolated linearly, times 257, then
// rounded. So g = 257 k lands where the 8-bit colouring of k does when H is 256, and a smooth
// gradient stays smooth whatever the strip's length. The result has three channels, no alpha.
// Throws std::invalid_argument for an empty palette.
Image16 colourThroughPalette16(const Image16& source, const std::vector<Color32>& palette,
                               PaletteDirection direction);

}  // namespace pyrelume

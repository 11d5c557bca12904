#pragma once

#include <cstdint>
#include <span>

#include "image/image16.h"

namespace pyrelume {

// The colours of a Bayer mosaic's top-left 2 x 2 pixels, read row by row.
enum class BayerPattern { Rggb, Grbg, Gbrg, Bggr };

// An RGB picture from a Bayer mosaic of width x height samples, by the gradient-corrected
// bilinear interpolation of Malvar, He and Cutler: each missing colour is the bilinear mean of
// its neighbours, corrected by the Laplacian of the colour the pixel has, so that edges keep
// their sharpness and gain no coloured fringes. Beyond the frame's edges the mosaic is mirrored
// (by an even count of pixels, so each colour stays in its place).
Image16 debayer(std::span<const std::uint16_t> mosaic, int width, int height, BayerPattern pattern);

}  // namespace pyrelume

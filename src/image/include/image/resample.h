#pragma once

#include "image/bitmap32.h"

namespace pyrelume {

// Resizes the whole source to width x height with linear filtering, all four channels alike,
// alpha included. Each axis is filtered on its own with a tent (triangle) whose half-width is
// one source pixel when that axis is enlarged or kept (plain bilinear interpolation) and the
// source-to-target ratio when it shrinks, so every covered source pixel contributes. A target
// pixel's centre maps to source position (i + 1/2) * source / target - 1/2; taps beyond the
// source edge are left out and the remaining weights scaled to add up to one. Results are
// rounded to the nearest integer. A width or height <= 0 gives an empty bitmap, an empty
// source a fully transparent black one.
Bitmap32 resampleLinear(const Bitmap32& source, int width, int height);

}  // namespace pyrelume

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

// A rectangle of target pixels: left <= x < left + width, top <= y < top + height.
struct TargetWindow {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// The pixels of resampleLinear(source, width, height) inside `window`, which lies within the
// target, as a bitmap of the window's size: the same values, at a cost that follows the window
// rather than the whole target. A width or height <= 0 gives an empty bitmap; a target beyond
// checkImageSize throws ImageSizeError, as resampleLinear does, whatever the window.
Bitmap32 resampleLinearWindow(const Bitmap32& source, int width, int height, TargetWindow window);

}  // namespace pyrelume

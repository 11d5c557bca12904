#pragma once

#include <cstdint>

#include "image/bitmap32.h"
#include "image/image16.h"
#include "image/point.h"

namespace pyrelume {

// Copies the disk of the left image into the right image, moved by offset: every left pixel
// (x, y) with (x - Cx)^2 + (y - Cy)^2 <= radius^2 (the limb belongs to the disk) whose target
// (x + offset.X, y + offset.Y) lies inside the right image gives that target its red, green
// and blue, with alpha 0. The right image may have another size; nothing else of it changes.
// Insertion passes offset (0, 0). radius^2 must fit 32 bits: a radius above 46340 throws
// OverflowError before any pixel is copied. Distances are taken in 64 bits, so a centre far
// outside the image is no error.
void copyDisk(const Bitmap32& left, Bitmap32& right, Point center, std::int32_t radius,
              Point offset);
// The same at full depth, every channel; the pictures need the same channels
// (std::invalid_argument otherwise).
void copyDisk(const Image16& left, Image16& right, Point center, std::int32_t radius, Point offset);

}  // namespace pyrelume

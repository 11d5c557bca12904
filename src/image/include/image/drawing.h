#pragma once

#include <cstdint>

#include "image/bitmap32.h"
#include "image/point.h"

namespace pyrelume {

// Fills the pixels with left <= x < right and top <= y < bottom; the part outside the bitmap
// is skipped, and an empty or inverted rectangle fills nothing.
void fillRect(Bitmap32& bitmap, int left, int top, int right, int bottom, Color32 color);

// Draws the outline of the circle of the given radius around center with a pen penWidth pixels
// wide, spread evenly inside and outside: every pixel whose distance d from the centre lies
// within radius - penWidth / 2 <= d <= radius + penWidth / 2 takes the colour. A 1-pixel pen
// gives a thin, 8-connected ring that closes the disk off from the outside; radius 0 draws the
// centre pixel and a negative radius nothing. The pen width is held within 1 to 1000. Pixels
// outside the bitmap are skipped; any 32-bit centre and radius is safe.
void drawCircleOutline(Bitmap32& bitmap, Point center, int radius, int penWidth, Color32 color);

// The pen width for a circle drawn into a view of viewArea pixels: 1 up to 1000000, 3 above,
// 6 above 5000000 and 10 above 10000000, so that the outline stays visible on large views.
int circlePenWidth(std::int64_t viewArea);

// Draws overlay over target with its top-left pixel at (left, top), blending each overlay
// pixel F over the target pixel B with the weight a = alpha(F) / 255: every colour channel
// becomes F * a + B * (1 - a) and alpha becomes alpha(F) + alpha(B) * (1 - a), each rounded to
// the nearest integer (no value lies halfway, 255 being odd). Alpha 0 leaves the pixel as it
// was, alpha 255 replaces its colour. Overlay pixels outside the target are dropped.
void blendOver(Bitmap32& target, const Bitmap32& overlay, int left, int top);

}  // namespace pyrelume

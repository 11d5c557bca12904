#pragma once

#include <cstdint>

#include "image/bitmap32.h"
#include "image/point.h"

namespace pyrelume {

enum class Planet { Earth, Jupiter };

// The planet of an item index of the planet choice: the Earth for 0, Jupiter for any other.
Planet planetOfItem(int itemIndex);

// The picture file of that planet, found beside the executable: "Earth.PNG" or "Jupiter.PNG".
const char* planetFileName(int itemIndex);

struct PlanetSize {
    int width;
    int height;
};

// The planet's size in pixels at kmPerPixel: its diameter (Earth 12742 km, Jupiter 142984 km)
// over the scale, rounded half to even, and the height that keeps the picture's aspect ratio,
// pictureHeight * (width / pictureWidth), rounded the same way. A scale of 0 throws
// std::domain_error("Division by zero"); a negative scale gives a negative size; a size beyond
// 32 bits (a picture 0 pixels wide, say) throws RangeError.
PlanetSize planetSize(Planet planet, std::int32_t kmPerPixel, int pictureWidth, int pictureHeight);

// Resizes the picture to size with linear filtering and blends it over the right image
// through its own alpha, centred on click: its top-left corner goes to
// (click.X - width / 2, click.Y - height / 2), the halves truncated toward zero, so for an odd
// size the clicked pixel is the centre one. A size of 0 or below in either direction draws
// nothing; parts outside the right image are dropped, and cost nothing. A corner beyond 32 bits
// throws OverflowError.
void overlayPlanet(Bitmap32& right, const Bitmap32& picture, PlanetSize size, Point click);

}  // namespace pyrelume

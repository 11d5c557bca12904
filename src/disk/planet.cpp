#include "disk/planet.h"

#include <stdexcept>

#include "image/checked.h"
#include "image/drawing.h"
#include "image/resample.h"

namespace pyrelume {

Planet planetOfItem(int itemIndex) {
    return itemIndex == 0 ? Planet::Earth : Planet::Jupiter;
}

const char* planetFileName(int itemIndex) {
    return planetOfItem(itemIndex) == Planet::Earth ? "Earth.PNG" : "Jupiter.PNG";
}

PlanetSize planetSize(Planet planet, std::int32_t kmPerPixel, int pictureWidth, int pictureHeight) {
    if (kmPerPixel == 0) {
        throw std::domain_error("Division by zero");
    }
    const double diameterKm = planet == Planet::Earth ? 12742 : 142984;
    const std::int32_t width = roundToInt32(diameterKm / kmPerPixel);
    const double scaleFactor = static_cast<double>(width) / pictureWidth;
    return {width, roundToInt32(pictureHeight * scaleFactor)};
}

void overlayPlanet(Bitmap32& right, const Bitmap32& picture, PlanetSize size, Point click) {
    // A size of 0 or below resamples to an empty bitmap, which blends nothing.
    blendOver(right, resampleLinear(picture, size.width, size.height), click.X - size.width / 2,
              click.Y - size.height / 2);
}

}  // namespace pyrelume

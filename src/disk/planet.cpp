#include "disk/planet.h"

#include <algorithm>
#include <cstdint>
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

namespace {

// The planet's pixels [first, first + count) along one axis that land on the image, for a
// planet of `length` pixels whose first one goes to `start` on an image of `limit` pixels.
struct Span {
    int first;
    int count;
};

Span visibleSpan(int start, int length, int limit) {
    const std::int64_t end = std::max(length, 0);
    const std::int64_t first = std::clamp(-std::int64_t{start}, std::int64_t{0}, end);
    const std::int64_t last = std::clamp(std::int64_t{limit} - start, first, end);
    return {static_cast<int>(first), static_cast<int>(last - first)};
}

}  // namespace

void overlayPlanet(Bitmap32& right, const Bitmap32& picture, PlanetSize size, Point click) {
    const Point corner{checkedAdd(click.X, -(size.width / 2)),
                       checkedAdd(click.Y, -(size.height / 2))};
    // Only the part over the right image is resampled: at a small scale the planet is far
    // larger than the image (the Earth is 12742 pixels wide at 1 km a pixel). A size of 0 or
    // below resamples to an empty bitmap, which blends nothing.
    const Span across = visibleSpan(corner.X, size.width, right.width());
    const Span down = visibleSpan(corner.Y, size.height, right.height());
    blendOver(right,
              resampleLinearWindow(picture, size.width, size.height,
                                   {across.first, down.first, across.count, down.count}),
              corner.X + across.first, corner.Y + down.first);
}

}  // namespace pyrelume

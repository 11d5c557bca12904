/*
 * Moves a view's zoom along a fixed ladder of steps and converts between bitmap and view
 * coordinates at a given zoom. A fitted zoom may lie between steps, so stepping searches for the
 * next one by value and needs no stored index.
 */
#include "shell/view_zoom.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace pyrelume {
namespace {

// Must stay ascending: zoomIn takes the first larger step from the front, zoomOut the first
// smaller one from the back.
constexpr double kZoomSteps[] = {1.0 / 16, 1.0 / 12, 1.0 / 8, 1.0 / 6, 1.0 / 4, 1.0 / 3,
                                 1.0 / 2,  2.0 / 3,  1.0,     1.5,     2.0,     3.0,
                                 4.0,      6.0,      8.0,     12.0,    16.0};
// Fit zooms are arbitrary fractions: a zoom this close to a step counts as the step.
constexpr double kTolerance = 1e-9;

}  // namespace

double zoomIn(double zoom) {
    const auto next = std::find_if(std::begin(kZoomSteps), std::end(kZoomSteps),
                                   [zoom](double step) { return step > zoom * (1 + kTolerance); });
    // Past the last step the zoom stays as it is, so zooming in at 20 doesn't drop to 16.
    return next == std::end(kZoomSteps) ? std::max(zoom, kZoomSteps[std::size(kZoomSteps) - 1])
                                        : *next;
}

double zoomOut(double zoom) {
    const auto next = std::find_if(std::rbegin(kZoomSteps), std::rend(kZoomSteps),
                                   [zoom](double step) { return step < zoom * (1 - kTolerance); });
    return next == std::rend(kZoomSteps) ? std::min(zoom, kZoomSteps[0]) : *next;
}

double fitZoom(int bitmapWidth, int bitmapHeight, int viewportWidth, int viewportHeight) {
    if (bitmapWidth <= 0 || bitmapHeight <= 0 || viewportWidth <= 0 || viewportHeight <= 0) {
        return 1.0;
    }
    const double zoom = std::min(static_cast<double>(viewportWidth) / bitmapWidth,
                                 static_cast<double>(viewportHeight) / bitmapHeight);
    // The cap at 1 means small bitmaps are not enlarged, while 4000x3000 in 1000x1000 gives 0.25.
    return std::min(zoom, 1.0);
}

int zoomedExtent(int bitmapExtent, double zoom) {
    // Part pixels round up, 5 at 0.5 giving 3. The tolerance stops a product a hair above a whole
    // number from adding a pixel.
    return static_cast<int>(std::ceil(bitmapExtent * zoom * (1 - kTolerance)));
}

int bitmapCoordinate(double viewCoordinate, double zoom) {
    // The tolerance lifts a quotient that falls just short of a whole number. Flooring sends
    // positions before the bitmap to negative coordinates, not to 0.
    return static_cast<int>(std::floor(viewCoordinate / zoom + kTolerance));
}

int anchoredScroll(int scroll, int anchor, double oldZoom, double newZoom) {
    // Keeps the bitmap point under the anchor in place: scroll 100, anchor 50, zoom 1 to 2 gives
    // 150 * 2 - 50 = 250. The result is not limited and can be negative.
    const double bitmapPoint = (scroll + anchor) / oldZoom;
    return static_cast<int>(std::lround(bitmapPoint * newZoom - anchor));
}

}  // namespace pyrelume

#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "image/bitmap32.h"
#include "image/color32.h"
#include "image/image16.h"

namespace pyrelume {

// An annotation that cannot be drawn: a font that cannot be read, a picture too small for
// the text, values that describe no disk or scale. The text says which and why.
class AnnotationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// DejaVu Sans where Debian and Ubuntu install it (fonts-dejavu-core).
std::filesystem::path defaultFontFile();

struct Annotation {
    std::string timeText;  // UTF-8, e.g. "2024-08-05 09:40:30 UTC"; empty: no time drawn
    // The disk in the picture, pixels, x to the right and y down from the top-left corner of
    // the picture; nothing is drawn within the circle.
    double centreX = 0, centreY = 0, radius = 0;
    // The direction of solar north in the picture, degrees counter-clockwise from up.
    double northDegrees = 0;
    // East to the right of north instead of to the left, as after a flip.
    bool mirrored = false;
    double kmPerPixel = 0;  // 0: no scale bar
    // Nothing: white where an element goes over a dark sky, black over a light one, so that a
    // negative or a light palette keeps it readable.
    std::optional<Color32> ink;
    std::filesystem::path fontFile = defaultFontFile();
};

// A point of the picture in pixels, x to the right and y down from its top-left corner.
struct PicturePoint {
    double x = 0, y = 0;
};

// The pixels an element was drawn into: left <= x < right, top <= y < bottom.
struct PlacedBox {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// Where each element went; an element asked for but left out for want of room beside the
// disk, or in the whole picture, has no box and is named in leftOut ("the time", "the north and
// east arrows", "the scale bar"), in that order.
struct AnnotationLayout {
    std::vector<std::string> leftOut;
    std::optional<PlacedBox> time;
    std::optional<PlacedBox> arrows;
    PicturePoint arrowsOrigin, northTip, eastTip;  // the arrows' common foot and their points
    std::optional<PlacedBox> scaleBar;
    double scaleBarKm = 0;
    int scaleBarPixels = 0;
};

// Draws onto a finished picture the time in a corner, arrows to solar north and east and a
// scale bar, blending antialiased ink over the pixels (a grey picture stays grey under grey
// ink). The text is 2.2 % of the picture's shorter side high, never less than 10 pixels. Each
// element goes into a corner or the middle of an edge that keeps half a text height away from
// the disk and from the other elements; one for which there is no such place, or that is larger
// than the picture, is left out.
//
// Throws AnnotationError, leaving the picture as it was, when the font cannot be read, or a
// value is not finite, the radius or the scale negative.
AnnotationLayout annotate(Bitmap32& picture, const Annotation& annotation);

// The same annotation on a full-depth picture, in the same places. The ink's white is the
// picture's brightest sample, so that a 12-bit picture in a 16-bit file keeps its range.
AnnotationLayout annotate(Image16& picture, const Annotation& annotation);

// The scale bar's length for a picture of that width: the longest of 1, 2 or 5 times a power
// of ten kilometres (at least 1 km) that stays within a quarter of the width, which is never
// shorter than a tenth of it. Throws AnnotationError when even 1 km is longer than that.
double scaleBarKilometres(int pictureWidth, double kmPerPixel);

// "200 000 km": whole kilometres, thousands set apart by spaces.
std::string scaleBarLabel(double kilometres);

}  // namespace pyrelume

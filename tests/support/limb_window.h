#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/bitmap32.h"

namespace pyrelume::fixtures {

// A picture of the Sun in grey levels of 0 to 1, row by row.
struct GreyPicture {
    int width = 0;
    int height = 0;
    std::vector<double> levels;
};

// The blue byte of each pixel, as a part of 255.
GreyPicture greyPicture(const Bitmap32& image);

// A rectangle of a picture, in whole pixels.
struct Window {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// A circle of the limb, in pixels.
struct Limb {
    double centerX = 0;
    double centerY = 0;
    double radius = 0;
};

// The window over the arc of `limb` that spans `arcDegrees` about the direction `atDegrees`
// (clockwise from the right, y downward), with `sky` pixels of sky beyond the limb and the disk
// reaching `inward` pixels inside it at the arc's middle, whichever is deeper than the arc's own
// sagitta. The limb crosses the window over about arcDegrees.
Window arcWindow(const Limb& limb, double atDegrees, double arcDegrees, double sky, double inward);

// How a close-up is cut out of a picture, as a camera at the telescope would take it: the
// window's content moved by (shiftX, shiftY) (a feature at (x, y) of the window lies at
// (x + shiftX, y + shiftY) of the close-up), blurred by seeing of `seeingSigma`, multiplied by
// `gain` (the disk saturates to a flat white beyond 1), with Gaussian noise of `noise` of full
// scale, clipped and kept in `bits` bits (in the top bits of 16, as capture programs write).
struct CloseUpCut {
    Window window;
    double shiftX = 0;
    double shiftY = 0;
    double seeingSigma = 0;
    double gain = 1;
    double noise = 0;
    int bits = 16;
    unsigned seed = 1;
};

// The close-up's 16-bit samples, row by row.
std::vector<std::uint16_t> cutCloseUp(const GreyPicture& picture, const CloseUpCut& cut);

// The same as opaque gray pixels, each sample by its top byte.
Bitmap32 cutCloseUpImage(const GreyPicture& picture, const CloseUpCut& cut);

// A real stack of the shared test data ("full-disk-stack.png", "filament-closeup-stack.png",
// "flare-closeup-stack.png"), or an empty picture when the shared test data are absent.
Bitmap32 realStack(const std::string& name);

// The real full disk's stack as grey levels, empty when the shared test data are absent.
GreyPicture realFullDisk();

}  // namespace pyrelume::fixtures

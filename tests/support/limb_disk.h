#pragma once

#include <vector>

#include "image/bitmap32.h"

namespace pyrelume::fixtures {

// A band of constant half width from (x1, y1) to (x2, y2) with round ends; a round spot when
// both ends coincide.
struct Stroke {
    double x1, y1, x2, y2;
    double halfWidth;
    double level;
};

// A full-disk picture in 8-bit grey (blue = green = red, alpha 255) whose limb is known to a
// small fraction of a pixel: every pixel an edge crosses is the mean of 16 x 16 samples of the
// scene over the pixel's square (pixel centres at whole coordinates).
struct LimbScene {
    int width = 512;
    int height = 512;
    double centreX = 256.3;
    double centreY = 250.6;
    double radius = 180.4;
    double sky = 12;             // grey level of the sky, also under the disk
    double disk = 190;           // grey levels the disk adds at its centre; beyond 255 it saturates
    double limbDarkening = 0.6;  // u in disk x (1 - u (1 - mu)), mu the cosine of the view angle
    double noise = 0;            // standard deviation of Gaussian noise, grey levels
    // Off the disk, these strokes add their level to the sky (prominences).
    std::vector<Stroke> prominences = {};
    // On the disk, what the disk adds is multiplied by their level within these strokes
    // (sunspots, filaments).
    std::vector<Stroke> shadows = {};
    unsigned seed = 1;
};

Bitmap32 limbDisk(const LimbScene& scene);

}  // namespace pyrelume::fixtures

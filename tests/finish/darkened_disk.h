#pragma once

#include <optional>

#include "finish/limb_circle.h"
#include "image/image16.h"

// Synthetic disks whose limb darkening and illumination are known, with prominences beyond the
// limb, and the ring measures the finishing steps are judged by.

namespace pyrelume::fixtures {

struct DarkenedDisk {
    int width = 360;
    int height = 340;
    LimbCircle limb{181.3, 168.6, 140};
    double centreLevel = 36000;
    double darkening = 0.6;  // u of the linear law 1 - u (1 - mu)
    double tilt = 0;         // the illumination's rise across one radius, along x and y alike
    double sky = 900;
    double prominenceLevel = 5000;
    double texture = 0.03;  // the disk's mottling, a fraction of its level
    unsigned seed = 7;
};

Image16 drawDarkenedDisk(const DarkenedDisk& disk);

// The mean of the pixels from `inner` to `outer` pixels from the centre.
double ringMean(const Image16& picture, const LimbCircle& limb, double inner, double outer);

// (largest - smallest) / their mean of the means of rings 0.05 R wide from the centre to 0.95 R.
double ringSpread(const Image16& picture, const LimbCircle& limb);

// The mean of the 10-pixel ring just inside the limb less that of the one just outside.
double limbStep(const Image16& picture, const LimbCircle& limb);

// The full disk of the real stack and its fitted limb, when the shared test data are there.
struct RealDisk {
    Image16 picture;
    LimbCircle limb;
};
std::optional<RealDisk> realFullDisk();

}  // namespace pyrelume::fixtures

#pragma once

#include <filesystem>
#include <vector>

#include "image/image16.h"

namespace pyrelume::fixtures {

// A video of a known sharp picture seen through moving air, as a solar camera records it: the
// whole picture wanders (tip-tilt), a smooth random displacement warps it afresh every frame,
// a Gaussian seeing blurs it, more in some frames than others and more in some places of a frame
// than others, and photon and read noise are added before it is written as 12-bit samples.
struct SeeingVideoPlan {
    int size = 256;
    int frames = 80;
    unsigned seed = 1;
    bool fullDisk = true;      // a disk with prominences in dark sky; else a close-up of texture
    double wander = 1.0;       // the tip-tilt's step from frame to frame, pixels RMS
    double warpRms = 1.3;      // the displacement's length, pixels RMS over the frame
    double warpPatch = 60;     // the size of its patches, pixels
    double sharpest = 0.6;     // the frames' seeing, Gaussian sigma in pixels, from ...
    double blurriest = 2.4;    // ... to
    double acrossField = 0.5;  // the seeing's spread over a frame: sigma times 1 -+ this
    double electrons = 4000;   // at full scale
    double readNoise = 3;      // electrons
    long long startMs = 1722850830000;  // the first frame's time, ms since 1970 UTC
};

struct SeeingVideo {
    int size = 0;
    std::vector<float> truth;  // 0 to 1
    std::vector<char> judged;  // where errors are measured: the disk, or the close-up's inside
};

// Writes the video (12 bits in 16-bit samples, PixelDepthPerPlane 12, one timestamp a frame
// 100 ms apart from the start, 2024-08-05T09:40:30Z unless told) and gives its truth.
SeeingVideo writeSeeingVideo(const std::filesystem::path& path, const SeeingVideoPlan& plan);

// The RMS difference from the truth over the judged pixels after the picture is moved by the
// sub-pixel shift, and scaled by the gain and offset, that fit it best.
double errorAgainstTruth(const Image16& picture, const SeeingVideo& video);

// What a whole-frame stacker makes of the video: the frames ranked by the variance of their
// Laplacian, each shifted onto the best one by one phase-correlation shift, and the best 10 %,
// 25 % and 50 % averaged; the error of the best of those, and of the best of the three best
// ranked frames alone.
struct BaselineErrors {
    double wholeFrame = 0;
    int wholeFramePercent = 0;
    double bestFrame = 0;
};
BaselineErrors baselineErrors(const std::filesystem::path& video, const SeeingVideo& truth);

}  // namespace pyrelume::fixtures

#pragma once

#include <cstdint>
#include <numbers>
#include <vector>

#include "image/bitmap32.h"

namespace pyrelume::fixtures {

// A full-disk H-alpha frame as a camera writes it in 16-bit samples: a
// limb-darkened disk of the given radius centred at (centreX, centreY), a few
// faint prominences beyond the limb, a dark sky and a little noise. The same
// arguments always give the same samples.
//
// An arc of the limb that falls in two steps, as a spectroheliograph scan or an uneven filter
// leaves it: within the arc the outer `width` pixels of the disk are dimmed to `level` of their
// brightness, so the limb falls first to that level and `width` pixels further out to the sky.
// The arc runs from `from` to `to`, radians from x toward y about the centre; a width of 0
// leaves the limb whole.
struct SteppedArc {
    double from = 0;
    double to = 0;
    double level = 0.5;
    double width = 0;
};

// The fields after the seed make the frames sharpening is judged on; their
// defaults leave the frame as above. They are applied in this order: fine
// structure and a spicule rim on the scene, the seeing blur, Gaussian noise,
// clipping at clipLevel, then the camera's bit depth (samples of fewer bits
// sit in the top bits, as capture programs write them).
struct SunScene {
    int width = 1024;
    int height = 1024;
    double centreX = 512;
    double centreY = 512;
    double radius = 400;
    unsigned seed = 1;

    int prominences = 7;             // faint arches at fixed angles
    double diskLevel = 52000;        // what the disk adds to the sky at its centre
    double grain = 256;              // range of the uniform noise of the sharp scene
    double fineStructure = 0;        // contrast of the disk's mottling, as a fraction
    double rimLevel = 0;             // brightness of a 3-pixel spicule rim beyond the limb
    double flattening = 0;           // 0.02: the disk 2 % shorter across than along ovalAngle
    double ovalAngle = 0;            // direction of the disk's long axis, radians from x toward y
    double prominenceLevel = 2500;   // what the prominences add at their base
    double prominenceHeight = 0.12;  // how far they rise, as a part of the radius
    double seeingSigma = 0;          // Gaussian seeing blur, pixels
    double noise = 0;                // Gaussian noise, fraction of full scale
    double clipLevel = 65535;        // the sensor's top
    int cameraBits = 16;
    SteppedArc steppedArc{};  // applied with the disk, before the blur
    int filaments = 0;        // dark lanes, at fixed angles, across the outer tenth of the disk

    // For a sequence of frames of one scene: with structureFollowsDisk the mottling is laid
    // on the disk rather than on the frame, so moving the centre moves the whole scene; a
    // noiseSeed other than 0 draws the grain and the noise from it instead of the seed, so
    // frames of the same scene differ in their noise alone.
    bool structureFollowsDisk = false;
    double coarseStructure = 0;  // contrast of the network, mottling of 15 to 60 pixels
    unsigned noiseSeed = 0;
    double prominenceTurn = 0;  // turns the prominences about the centre, radians from x toward y
    // The limb drawn as a camera behind a lens sees it, shared between the pixels it crosses,
    // rather than cut at pixel centres, whose steps along a flat arc would slide sideways
    // when the disk moves by a part of a pixel.
    bool antialiasedLimb = false;
};

// A small stacked 12-bit frame as a camera writes it: seeing of sigma 1.5 and 0.15 % noise.
inline SunScene smallStackedFrame(int width, int height, double centreX, double centreY,
                                  double radius) {
    return {.width = width,
            .height = height,
            .centreX = centreX,
            .centreY = centreY,
            .radius = radius,
            .seeingSigma = 1.5,
            .noise = 0.0015,
            .cameraBits = 12};
}

// A close-up at long focal length, as prominences are imaged: a 12-bit frame in which a disk
// of radius 1800 lies below the frame, its limb an arc across the frame's upper half, the
// mottling and the coarser network on the disk (the fine mottling alone hardly outlasts bad
// seeing) and a prominence rising from the arc into the sky. (shiftX, shiftY) moves the whole
// scene; the seeing, the prominences' brightness and the noise seed change from frame to
// frame as they do in a night's capture.
inline SunScene closeUp(double shiftX, double shiftY, double seeingSigma, double prominenceLevel,
                        unsigned noiseSeed) {
    constexpr int kWidth = 1024;
    constexpr int kHeight = 768;
    constexpr double kRadius = 1800;
    constexpr double kLimbY = 300;  // where the arc crosses the frame's middle column
    return {.width = kWidth,
            .height = kHeight,
            .centreX = kWidth / 2.0 + shiftX,
            .centreY = kLimbY + kRadius + shiftY,
            .radius = kRadius,
            .seed = 3,  // puts the first prominence at prominenceTurn
            .prominences = 7,
            .fineStructure = 0.08,
            .prominenceLevel = prominenceLevel,
            .prominenceHeight = 0.08,
            .seeingSigma = seeingSigma,
            .noise = 0.0015,
            .cameraBits = 12,
            .structureFollowsDisk = true,
            .coarseStructure = 0.04,
            .noiseSeed = noiseSeed,
            // The first prominence a little right of straight above the centre, in the frame.
            .prominenceTurn = -std::numbers::pi / 2 + 0.1,
            .antialiasedLimb = true};
}

std::vector<std::uint16_t> syntheticSun(const SunScene& scene);

// The same frame as opaque gray pixels, each sample by its top byte.
Bitmap32 syntheticSunImage(const SunScene& scene);

}  // namespace pyrelume::fixtures

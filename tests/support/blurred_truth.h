#pragma once

#include "sharpen/plane.h"

namespace pyrelume::fixtures {

// A square frame of a limb-darkened disk whose sharp truth is known, to judge a deconvolution
// by its error against that truth: the texture on the disk, the seeing that blurred it, the
// noise and the camera's depth are what real captures vary. The same scene always gives the
// same samples.
enum class Texture {
    Fine,    // granulation-like cells of 2 to 3 pixels, which the seeing all but wipes out
    Smooth,  // mottling of 10 to 30 pixels, which survives the seeing
};

// The seeing's profile: a Gaussian of the given sigma, or a Moffat profile (a sharper core
// and wider wings) of the same full width at half maximum.
enum class SeeingProfile { Gaussian, Moffat };

struct DeconvolutionScene {
    int size = 256;
    Texture texture = Texture::Fine;
    SeeingProfile profile = SeeingProfile::Gaussian;
    double sigma = 2;     // of the Gaussian, or of the Gaussian whose width the Moffat has
    double beta = 3.5;    // the Moffat profile's power: the smaller, the wider its wings
    double noise = 0;     // Gaussian noise, fraction of full scale
    int cameraBits = 16;  // samples of fewer bits sit in the top bits of the 16
    unsigned seed = 1;
};

struct BlurredTruth {
    Plane truth;     // the sharp disk, in 16-bit units, before blur, noise and rounding
    Plane observed;  // as the camera wrote it
    double centreX = 0;
    double centreY = 0;
    double radius = 0;
};

// A close-up whose truth is given: the whole frame counts as disk.
BlurredTruth closeUpTruth(Plane truth);

BlurredTruth blurredTruth(const DeconvolutionScene& scene);

// The frame's truth seen through the scene's seeing, noise and depth (its size and texture
// are the truth's own), into frame.observed.
void observe(BlurredTruth& frame, const DeconvolutionScene& scene);

// The root mean square difference between a picture and the truth on the disk, out to 0.85
// of its radius: the disk's detail, which a count is chosen for (the limb's ring is the
// ringing guard's to hold).
double diskError(const Plane& picture, const BlurredTruth& scene);

}  // namespace pyrelume::fixtures

#pragma once

#include <memory>
#include <stdexcept>

#include "image/image16.h"

namespace pyrelume {

// How far a frame's content lies from where it lies in the reference, in pixels, x to the
// right and y down: a feature at (x, y) in the reference is at (x + dx, y + dy) in the frame.
//
// quality is how clearly the correlation peak stands out from the rest of the correlation,
// 0 to 1: 1 - (the highest value away from the peak) / (the peak). Two frames of the same
// scene under ordinary seeing give 0.5 or more; frames that share nothing (sky, noise, another
// scene) give less than 0.2, because their correlation has only peaks of chance, each about
// as high as the next. A frame with nothing to correlate (flat, or no disk) gives 0.
struct ImageShift {
    double dx = 0;
    double dy = 0;
    double quality = 0;
};

// The quality below which a shift is not to be trusted: a frame that cannot be aligned.
inline constexpr double kLeastAlignmentQuality = 0.3;

// Frames that cannot be compared: different sizes, or an empty frame.
class AlignError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Finds the shift of frames against one reference by phase correlation, on what stays the
// same from frame to frame: the disk and its limb. The sky and what rises in it (prominences,
// which change from frame to frame) are cut off at a level between sky and disk, and the
// frame's border is faded out so that the frame's edges do not correlate with themselves.
// A frame of three channels is taken as the mean of its channels. Shifts are found to a
// small part of a pixel anywhere up to half the frame's size.
//
// The reference's spectrum is computed once, in the constructor; shiftOf may then be called
// from several threads at once.
class PhaseCorrelator {
public:
    // Throws AlignError for an empty reference.
    explicit PhaseCorrelator(const Image16& reference);
    ~PhaseCorrelator();
    PhaseCorrelator(const PhaseCorrelator&) = delete;
    PhaseCorrelator& operator=(const PhaseCorrelator&) = delete;

    // Throws AlignError when the frame's size differs from the reference's.
    ImageShift shiftOf(const Image16& frame) const;

private:
    struct Spectra;
    std::unique_ptr<Spectra> spectra_;
};

}  // namespace pyrelume

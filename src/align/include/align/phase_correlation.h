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
//
// relativeBlur is how much more the frame is blurred than the reference, as the sigma of a
// Gaussian in pixels, read from how much less fine detail against coarse its spectrum holds than
// the reference's; negative when the frame is the sharper. Close-ups blurred up to 8 pixels more
// than the reference come out within 0.3 pixel of it; beyond, the estimate stops growing, while
// the shift found goes astray.
struct ImageShift {
    double dx = 0;
    double dy = 0;
    double quality = 0;
    double relativeBlur = 0;
};

// The quality below which a shift is not to be trusted: a frame that cannot be aligned.
inline constexpr double kLeastAlignmentQuality = 0.3;

// The blur, in pixels (sigma) more than the other of the two frames, beyond which a shift is not
// to be trusted: close-ups this much blurrier than the reference are found within a fifth of a
// pixel, and those placed more than a pixel wrong are all blurrier.
inline constexpr double kMostRelativeBlur = 5;

// Whether a shift can be trusted, and if not, why.
enum class ShiftTrust {
    Trusted,
    NoClearPeak,       // quality below kLeastAlignmentQuality: nothing in common, or clouds
    BlurredFrame,      // the frame kMostRelativeBlur or more blurrier than the reference
    BlurredReference,  // the reference kMostRelativeBlur or more blurrier than the frame
};
ShiftTrust trustOf(const ImageShift& shift);

// Frames that cannot be compared: of different sizes, empty, or smaller than 32 x 32 pixels.
class AlignError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Finds the shift of frames against one reference by phase correlation, on what stays the
// same from frame to frame: the disk and its limb. A mask keeps the disk and a seam of sky
// some 13 pixels wide along the limb, so the limb's whole fall is kept as it is whatever the
// seeing, and fades out the sky and what rises in it over the next 40 pixels or so
// (prominences change from frame to frame). The border of the part both frames hold is faded out,
// so that the frame's edges do not correlate with themselves, and the fraction of a pixel is read
// from the correlation as its spectrum defines it between the pixels. The frequencies that the
// blurrier of the two frames has lost weigh less, as much as its blur takes from them, so that
// a blurred frame is placed by the detail it still shows rather than by noise. A frame of three
// channels is taken as the mean of its channels. Shifts are found anywhere up to half the frame's
// size.
//
// The reference's spectrum is computed once, in the constructor; shiftOf may then be called
// from several threads at once. Each call at once keeps room for its transforms (about 24
// bytes a pixel) until the correlator is destroyed, for the next frame to use.
class PhaseCorrelator {
public:
    // Throws AlignError for a reference that is empty or smaller than 32 x 32 pixels.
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

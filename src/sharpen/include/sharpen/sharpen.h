#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

#include "image/image16.h"
#include "sharpen/plane.h"
#include "sharpen/richardson_lucy.h"
#include "sharpen/unsharp_mask.h"

namespace pyrelume {

// What to do to a frame before the split: a deconvolution, then each unsharp mask in turn,
// then (unless turned off) the guard against ringing beside the bright disk, which also
// leaves clipped samples out of the deconvolution.
struct SharpenSettings {
    std::optional<LucyRichardson> lucyRichardson{};
    std::vector<UnsharpMask> unsharpMasks{};
    bool guardBrightEdges = true;

    bool active() const { return lucyRichardson.has_value() || !unsharpMasks.empty(); }
    bool operator==(const SharpenSettings&) const = default;
};

// How far a sharpening has got, in passes over a picture: each deconvolution iteration, the
// guard's bounds and each unsharp mask of each channel. A deconvolution left to choose its
// count is counted at its largest; the sharpening ends early when it stops sooner.
struct SharpenPasses {
    int done = 0;
    int total = 0;
};
// Told after every pass; answers whether to go on. Called from the sharpening's own thread.
using SharpenProgress = std::function<bool(const SharpenPasses& passes)>;

// Thrown when a SharpenProgress answered not to go on; the picture given is then lost.
class SharpenCancelled : public std::runtime_error {
public:
    SharpenCancelled() : std::runtime_error("sharpening cancelled") {}
};

// The sharpened picture and, when the deconvolution was given no count, the count it chose.
struct SharpenedPlane {
    Plane plane;
    std::optional<int> chosenIterations;
};
// `afterPass` is called after each of its passes, and may throw to stop.
SharpenedPlane sharpenPlane(const Plane& observed, const SharpenSettings& settings, int jobs,
                            const std::function<void()>& afterPass = {});

// The counts are one per channel, each chosen for its own noise; none when the deconvolution
// was given its count or did not run.
struct SharpenedImage {
    Image16 image;
    std::vector<int> chosenIterations;
};

// Each channel sharpened in floating point and rounded back (halves up, clipped to
// 0..65535) in place of the source's samples; the source's bit depth is kept. Pass a
// picture that is not needed afterwards as an rvalue: a frame is tens of megabytes. Throws
// SharpenCancelled when `progress` answers not to go on.
SharpenedImage sharpenImage(Image16 source, const SharpenSettings& settings, int jobs,
                            const SharpenProgress& progress = {});

}  // namespace pyrelume

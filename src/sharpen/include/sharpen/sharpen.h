#pragma once

#include <optional>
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

// The sharpened picture and, when the deconvolution was given no count, the count it chose.
struct SharpenedPlane {
    Plane plane;
    std::optional<int> chosenIterations;
};
SharpenedPlane sharpenPlane(const Plane& observed, const SharpenSettings& settings, int jobs);

// The counts are one per channel, each chosen for its own noise; none when the deconvolution
// was given its count or did not run.
struct SharpenedImage {
    Image16 image;
    std::vector<int> chosenIterations;
};

// Each channel sharpened in floating point and rounded back (halves up, clipped to
// 0..65535) in place of the source's samples; the source's bit depth is kept. Pass a
// picture that is not needed afterwards as an rvalue: a frame is tens of megabytes.
SharpenedImage sharpenImage(Image16 source, const SharpenSettings& settings, int jobs);

}  // namespace pyrelume

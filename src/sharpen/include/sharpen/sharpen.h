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

Plane sharpenPlane(const Plane& observed, const SharpenSettings& settings, int jobs);

// Each channel sharpened in floating point and rounded back (halves up, clipped to
// 0..65535) in place of the source's samples; the source's bit depth is kept. Pass a
// picture that is not needed afterwards as an rvalue: a frame is tens of megabytes.
Image16 sharpenImage(Image16 source, const SharpenSettings& settings, int jobs);

}  // namespace pyrelume

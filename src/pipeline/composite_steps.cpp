#include "pipeline/composite_steps.h"

#include "disk/disk_copy.h"
#include "disk/round_disk.h"
#include "disk/seam_blend.h"
#include "image/checked.h"
#include "image/image16_convert.h"
#include "image/source16.h"
#include "intake/prominence16.h"
#include "pipeline/intake_steps.h"

namespace pyrelume {

Image16 sourceAtFullDepth(const std::string& path, const Image16& sharpened,
                          const std::vector<EllipseFit>& roundingSteps) {
    Image16 source = sharpened.empty() ? decodeSource16(path) : sharpened;
    for (const EllipseFit& step : roundingSteps) {
        source = roundDisk(source, step);
    }
    return source;
}

Image16 prominenceViewAtFullDepth(const Image16& source, const Bitmap32& target,
                                  const IntakeSettings& intake) {
    if (effectiveIntensity(intake) == Intensity::None) {
        return widenTo16Bits(target, source.channels());
    }
    return prominenceView16(source, intake.intensity, intake.background, intake.denoise);
}

Point pixelCentre(const CircleFit& circle) {
    return {roundToInt32(circle.centerX), roundToInt32(circle.centerY)};
}

std::int32_t pixelRadius(const CircleFit& circle) {
    return roundToInt32(circle.radius);
}

namespace {

template <typename Picture>
void pasteDiskAtAnyDepth(const Picture& source, Picture& target, const CircleFit& circle,
                         Point offset, bool blend) {
    copyDisk(source, target, pixelCentre(circle), pixelRadius(circle), offset);
    if (blend) {
        blendSeam(target, pixelCentre(circle), pixelRadius(circle));
    }
}

}  // namespace

void pasteDisk(const Bitmap32& source, Bitmap32& target, const CircleFit& circle, Point offset,
               bool blend) {
    pasteDiskAtAnyDepth(source, target, circle, offset, blend);
}

void pasteDisk(const Image16& source, Image16& target, const CircleFit& circle, Point offset,
               bool blend) {
    pasteDiskAtAnyDepth(source, target, circle, offset, blend);
}

LimbOutline outlineOf(const FittedLimb& limb) {
    const std::optional<EllipseFit>& ellipse =
        limb.automatic ? limb.automatic->ellipse : std::nullopt;
    return ellipse ? LimbOutline::ellipse(*ellipse) : LimbOutline::circle(limb.circle);
}

Image16 joinSeamlessly(const Image16& source, Image16 view, const FittedLimb& limb, Point offset,
                       const SeamlessOptions& options) {
    composeSeamless(source, view, outlineOf(limb), offset, options);
    return view;
}

}  // namespace pyrelume

/*
 * Puts the disk of a source picture into the prominence view of the same frame, by a plain paste
 * at 8 or 16 bits or by a seamless join at 16 bits. The full-depth source is made first, since the
 * full-depth view may be derived from it, and both then go to one of the two joins. Either way the
 * view is the picture written into, and the source only gives its disk.
 */
#include "pipeline/composite_steps.h"

#include "disk/disk_copy.h"
#include "disk/round_disk.h"
#include "disk/seam_blend.h"
#include "finish/flat_disk.h"
#include "finish/local_contrast.h"
#include "image/checked.h"
#include "image/image16_convert.h"
#include "image/source16.h"
#include "intake/prominence16.h"
#include "pipeline/intake_steps.h"

namespace pyrelume {

// An empty sharpened picture means the file is decoded again. The rounding steps are then replayed
// in their order, because the limb was fitted after them and would not lie on an unrounded
// picture.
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
        // With no intensity the 8-bit target itself serves as the view, widened to the source's
        // channel count so that the two can be joined.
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
        // The blend works on the target alone, so the disk must already have been copied in.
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

// The ellipse is used only when an automatic fit exists and holds one; a limb set through points
// has no such fit and gets its circle.
LimbOutline outlineOf(const FittedLimb& limb) {
    const std::optional<EllipseFit>& ellipse =
        limb.automatic ? limb.automatic->ellipse : std::nullopt;
    return ellipse ? LimbOutline::ellipse(*ellipse) : LimbOutline::circle(limb.circle);
}

// An active finish forces the seamless join whatever the kind chosen, as pasteDisk takes no finish
// settings.
bool joinsSeamlessly(const CompositeSettings& composite, const FinishSettings& finish) {
    return composite.kind == CompositeKind::Seamless || finish.active();
}

namespace {

// The curve is applied to the picture whose contrast is already equalised; the other order would
// give different tones.
void finishSide(Image16& side, const LimbCircle& limb, double contrast,
                const std::optional<ToneCurve>& curve, ContrastRegion region) {
    equaliseLocally(side, limb, region, contrast);
    if (curve) {
        applyToneTable(side, toneTable(*curve));
    }
}

}  // namespace

// Both pictures are taken by value and changed in place, so a caller that is done with them can
// move them in. Each side is finished before the join, which keeps its contrast and curve off the
// other side.
Image16 joinSeamlessly(Image16 source, Image16 view, const FittedLimb& limb, Point offset,
                       const SeamlessOptions& options, const FinishSettings& finish) {
    const CircleFit& circle = limb.circle;
    const LimbCircle onSource{circle.centerX, circle.centerY, circle.radius};
    if (finish.flatDisk) {
        flattenDisk(source, onSource, options.feather);
    }
    finishSide(source, onSource, finish.diskContrast, finish.diskCurve, ContrastRegion::Disk);
    // The view's limb is shifted by the offset: a centre at x 500 with an offset of 3 is sought at
    // 503.
    finishSide(view, {circle.centerX + offset.X, circle.centerY + offset.Y, circle.radius},
               finish.prominenceContrast, finish.prominenceCurve, ContrastRegion::Prominences);
    composeSeamless(source, view, outlineOf(limb), offset, options);
    return view;
}

}  // namespace pyrelume

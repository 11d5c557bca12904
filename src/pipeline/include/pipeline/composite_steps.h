#pragma once

#include <string>
#include <vector>

#include "disk/ellipse_fit.h"
#include "disk/seamless.h"
#include "image/bitmap32.h"
#include "image/image16.h"
#include "image/point.h"
#include "pipeline/frame_settings.h"
#include "pipeline/limb_steps.h"

// Joining the disk to the prominence view: the paste (and its soft seam) at either depth, and
// the seamless composite, which works at full depth from the source file.

namespace pyrelume {

// The source at full depth as the views show it: the sharpened picture when the load sharpened
// (else the file decoded anew), made round along each of `roundingSteps` in turn.
Image16 sourceAtFullDepth(const std::string& path, const Image16& sharpened,
                          const std::vector<EllipseFit>& roundingSteps);

// The prominence view at full depth as the load made the 8-bit one; where nothing recombined
// it (an 8-bit camera, the None intensity) the 8-bit target itself, widened.
Image16 prominenceViewAtFullDepth(const Image16& source, const Bitmap32& target,
                                  const IntakeSettings& intake);

// The circle's centre and radius in whole pixels, as the paste and the seam take them.
Point pixelCentre(const CircleFit& circle);
std::int32_t pixelRadius(const CircleFit& circle);

// The disk of `source` copied into `target` moved by `offset`, its seam softened when asked.
void pasteDisk(const Bitmap32& source, Bitmap32& target, const CircleFit& circle, Point offset,
               bool blend);
void pasteDisk(const Image16& source, Image16& target, const CircleFit& circle, Point offset,
               bool blend);

// The outline the seamless transition follows: the ellipse of an automatic fit where there is
// one, else the circle.
LimbOutline outlineOf(const FittedLimb& limb);

// Whether the disk joins the prominences seamlessly: when chosen, and whenever the composite is
// finished, whose sides are joined along the seamless transition.
bool joinsSeamlessly(const CompositeSettings& composite, const FinishSettings& finish);

// The seamless composite of `source` (full depth) into `view` (its prominence view at full
// depth), moved by `offset`. Each side finished first as `finish` says: the disk evened out from
// centre to limb, the local contrast of each raised within its side of the limb, each through its
// own curve.
Image16 joinSeamlessly(Image16 source, Image16 view, const FittedLimb& limb, Point offset,
                       const SeamlessOptions& options, const FinishSettings& finish);

}  // namespace pyrelume

#pragma once

#include <array>
#include <optional>
#include <vector>

#include "disk/auto_limb.h"
#include "disk/circle_fit.h"
#include "disk/ellipse_fit.h"
#include "disk/limb_in_frame.h"
#include "image/bitmap32.h"
#include "image/point.h"
#include "pipeline/frame_settings.h"
#include "pipeline/step_result.h"

// Finding the limb: automatically, through three points, and making an oval disk round.

namespace pyrelume {

// The limb found on a view without marks. NoDisk, "No solar disk found: " and why, when the
// picture is empty or holds no disk.
StepResult<AutoLimbFit> findDisk(const Bitmap32& view);

// What a view shows of the limb: the whole disk as findDisk finds it, else on a close-up the arc
// of the limb it shows, else, on a close-up on the disk, no limb (findLimbInFrame). NoDisk,
// "No solar disk found: " and why, for a view that shows nothing of the Sun.
StepResult<LimbInFrame> findLimbOfFrame(const Bitmap32& view);

// What the frame at `path` shows of the limb, read from its source view as composeFrame makes it
// (unsharpened): whether a night's frames are full disks, aligned on their disk and cropped
// about it, or close-ups, aligned on the picture. A frame that cannot be read fails as
// decodeFrame fails; one that shows nothing of the Sun as findLimbOfFrame does.
StepResult<LimbSight> limbSightOfFrame(const std::string& path, const IntakeSettings& intake);

// The circle through three limb points. NoCircle when they are too close or nearly aligned.
StepResult<CircleFit> circleThroughPoints(const std::array<Point, 3>& points);

// The ellipse an oval disk is made round along: the limb found as findDisk finds it. NoDisk
// also when its limb fixes no ellipse.
StepResult<EllipseFit> roundingEllipse(const Bitmap32& view);

// The limb a composite follows: the fitted circle, the ellipse of an automatic fit when there
// is one (it follows an oval limb where the circle cannot), and the ellipses the frame was made
// round along, in order, which a full-depth decode of the source takes too.
struct FittedLimb {
    CircleFit circle;
    std::optional<AutoLimbFit> automatic;
    std::vector<EllipseFit> roundingSteps;
};

}  // namespace pyrelume

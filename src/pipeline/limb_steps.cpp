#include "pipeline/limb_steps.h"

#include <string>

namespace pyrelume {

StepResult<AutoLimbFit> findDisk(const Bitmap32& view) {
    if (view.empty()) {
        return StepFailure{FailureKind::NoDisk, "No solar disk found: load an image first."};
    }
    std::string whyNot;
    std::optional<AutoLimbFit> found = findLimb(view, &whyNot);
    if (!found) {
        return StepFailure{FailureKind::NoDisk, "No solar disk found: " + whyNot};
    }
    return std::move(*found);
}

StepResult<AutoLimbFit> findDiskOrArc(const Bitmap32& view) {
    StepResult<AutoLimbFit> wholeDisk = findDisk(view);
    if (wholeDisk || wholeDisk.failure().kind != FailureKind::NoDisk) {
        return wholeDisk;
    }
    std::string whyNot;
    std::optional<AutoLimbFit> arc = findLimbArc(view, &whyNot);
    if (!arc) {
        return StepFailure{FailureKind::NoDisk,
                           wholeDisk.failure().reason + " Nor an arc of the limb: " + whyNot};
    }
    return std::move(*arc);
}

StepResult<CircleFit> circleThroughPoints(const std::array<Point, 3>& points) {
    const std::optional<CircleFit> fit = fitCircle(points[0], points[1], points[2]);
    if (!fit) {
        return StepFailure{
            FailureKind::NoCircle,
            "Wrong points (they are too close or quasi aligned)... Circle unavailable."};
    }
    return *fit;
}

StepResult<EllipseFit> roundingEllipse(const Bitmap32& view) {
    StepResult<AutoLimbFit> found = findDisk(view);
    if (!found) {
        return found.failure();
    }
    if (!found->ellipse) {
        return StepFailure{FailureKind::NoDisk, "No solar disk found: its limb fixes no ellipse."};
    }
    return *found->ellipse;
}

}  // namespace pyrelume

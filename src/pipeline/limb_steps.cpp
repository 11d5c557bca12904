/*
 * Finds the solar disk or its limb and gives each outcome as a StepResult. The finders return an
 * optional and a reason, which become NoDisk failures here; limbSightOfFrame runs the whole path
 * from a file through decodeFrame and splitViews to the limb.
 */
#include "pipeline/limb_steps.h"

#include <string>

#include "pipeline/intake_steps.h"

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

StepResult<LimbInFrame> findLimbOfFrame(const Bitmap32& view) {
    if (view.empty()) {
        return StepFailure{FailureKind::NoDisk, "No solar disk found: load an image first."};
    }
    std::string whyNot;
    std::optional<LimbInFrame> found = findLimbInFrame(view, &whyNot);
    if (!found) {
        return StepFailure{FailureKind::NoDisk, "No solar disk found: " + whyNot};
    }
    return std::move(*found);
}

// Decodes without sharpening and with one job. Each stage's failure is passed on with its own kind
// and reason, so a caller can tell an unreadable file from a frame without a disk.
StepResult<LimbSight> limbSightOfFrame(const std::string& path, const IntakeSettings& intake) {
    StepResult<DecodedFrame> decoded = decodeFrame(path, SharpenSettings{}, 1);
    if (!decoded) {
        return decoded.failure();
    }
    StepResult<FrameViews> views = splitViews(std::move(decoded->picture), intake);
    if (!views) {
        return views.failure();
    }
    StepResult<LimbInFrame> found = findLimbOfFrame(views->source);
    if (!found) {
        return found.failure();
    }
    return found->sight;
}

StepResult<CircleFit> circleThroughPoints(const std::array<Point, 3>& points) {
    // An empty fit means the three points determine no usable circle.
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
    // A disk can be found without an ellipse. That too is NoDisk, so only the reason tells the two
    // cases apart.
    if (!found->ellipse) {
        return StepFailure{FailureKind::NoDisk, "No solar disk found: its limb fixes no ellipse."};
    }
    return *found->ellipse;
}

}  // namespace pyrelume

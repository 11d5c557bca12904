#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "image/color32.h"
#include "pipeline/capture_steps.h"
#include "pipeline/frame_settings.h"
#include "pipeline/limb_steps.h"
#include "pipeline/orientation_steps.h"
#include "pipeline/step_result.h"

// One frame from its file to its results, as the window makes them with the same settings:
// load, limb, composite, colouring, each result saved as it is made.

namespace pyrelume {

struct ComposedFrame {
    // What the frame shows of the limb; with a limb given through three points, the whole disk.
    LimbSight sight = LimbSight::WholeDisk;
    // Nothing for a close-up on the disk, which shows no limb.
    std::optional<FittedLimb> limb;
    // With its sequence's limb: how far the frame's own fit lies from it along the frame's arc,
    // pixels; nothing when the frame alone gave none.
    std::optional<double> ownLimbOff;
    std::vector<int> chosenIterations;  // the counts the deconvolution chose, when it did
    // When the frame was taken; a frame that does not tell is composed all the same.
    std::optional<FrameMoment> moment;
    std::string noMoment;              // why there is no moment
    std::optional<OrientedView> view;  // how the results were turned and cropped
    // A close-up turned at its own scale although a crop or a size was asked, which only full
    // disks take.
    bool keptFrameScale = false;
    // What the annotation had no room for in the results ("the time", ...).
    std::vector<std::string> annotationLeftOut;
};

// Composes the frame at `path` into `folder` (made when missing): the source view
// "Image-8BitHigh", the composite ("BlendedVersion", or "Un-BlendedVersion" for a paste
// without blend) and the colourings asked for ("SColorization", "Colorization",
// "SNegativeColoring", "NegativeColoring"), each named with the settings' suffix. `palette`
// is the strip the colourings use (unused without colouring); `jobs` the threads sharpening
// may take. A close-up has its limb fitted to the arc it shows; a close-up on the disk, which
// shows no limb, has no composite, its other results made as usual; a close-up whose disk's
// centre lies beyond the frame is turned about its own centre at its own scale (see
// closeUpView). Only a frame that shows
// nothing of the Sun fails for its limb. Stops at the first failing step with its failure; what
// was saved before stays.
StepResult<ComposedFrame> composeFrame(const std::string& path, const FrameSettings& settings,
                                       const std::vector<Color32>& palette,
                                       const std::filesystem::path& folder, int jobs);

}  // namespace pyrelume

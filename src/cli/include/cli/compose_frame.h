#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/compose_options.h"

namespace pyrelume {

struct FrameOutcome {
    std::optional<std::string> failure;  // why the frame failed: nothing of it was written
    std::string disk;                    // the disk figures, when the limb was fitted
    std::string warning;                 // why the limb fit deserves a look, when it does
    std::vector<std::string> results;    // the names of its result files, in name order
};

// Composes one frame through the pipeline's steps (load, fit the limb, insert the disk,
// colour), as the window does with the same settings; the results are gathered aside and moved
// into the result folder together once every step succeeded, with a note of the settings that
// made them. The first failing step's reason is the failure.
FrameOutcome composeOneFrame(const std::string& file, const ComposeSettings& settings,
                             const std::vector<Color32>& palette, const std::string& settingsLine);

// True when a run with the same settings line left all of the frame's results, each newer
// than the frame.
bool hasFreshResults(const std::string& file, const std::string& settingsLine);

}  // namespace pyrelume

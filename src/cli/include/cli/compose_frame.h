#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/compose_options.h"
#include "shell/program_folders.h"

namespace pyrelume {

struct FrameOutcome {
    std::optional<std::string> failure;  // why the frame failed: nothing of it was written
    std::string disk;                    // the disk figures, when the limb was fitted
    std::string warning;                 // why the limb fit deserves a look, when it does
    std::vector<std::string> results;    // the names of its result files, in name order
};

// The folder that receives a frame's results: "processed" beside it.
std::filesystem::path frameResultFolder(const std::string& file);

// Does for one frame what a person does in the window (load, fit the limb, insert the disk,
// colour), with the window's own handlers; the results are gathered aside and moved into the
// result folder together once every step succeeded, with a note of the settings that made
// them. A handler's refusal or error box is the failure.
FrameOutcome composeFrame(const std::string& file, const ComposeSettings& settings,
                          const std::string& settingsLine, const ProgramFolders& folders);

// True when a run with the same settings line left all of the frame's results, each newer
// than the frame.
bool hasFreshResults(const std::string& file, const std::string& settingsLine);

}  // namespace pyrelume

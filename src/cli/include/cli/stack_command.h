#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "image/image_format.h"
#include "shell/program_folders.h"
#include "stack/stack_settings.h"

namespace pyrelume {

struct StackRequest {
    std::vector<std::string> videos;
    StackSettings settings;
    ImageFormat format = ImageFormat::Tiff;       // one that writes full depth
    std::optional<std::filesystem::path> folder;  // else processed/ beside each video
    int jobs = 1;
    std::string settingsLine;
};

// pyrelume-cli stack VIDEO... [options]
int stackCommand(const std::vector<std::string>& arguments, const ProgramFolders& folders,
                 bool terminal, std::ostream& out, std::ostream& err);

// Stacks each SER video in turn and writes its stack (stack/stack_file.h). What the reader found
// against a video's header goes to err as a line each, a video that cannot be stacked is named
// there with the reason, and the others go on. Returns 0 when every video was stacked.
int runStack(const StackRequest& request, bool terminal, std::ostream& out, std::ostream& err);

}  // namespace pyrelume

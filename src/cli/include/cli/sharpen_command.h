#pragma once

#include <CLI/CLI.hpp>
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "image/image_format.h"
#include "sharpen/sharpen.h"
#include "shell/program_folders.h"

namespace pyrelume {

struct SharpenRequest {
    std::vector<std::string> files;
    SharpenSettings settings;
    ImageFormat format = ImageFormat::Tiff;  // one that writes full depth
    int jobs = 1;
    // Leave alone a frame whose result a run of the same settings wrote after the frame last
    // changed; the settings as the result's record notes them.
    bool skipExisting = false;
    std::string settingsLine;
};

// pyrelume-cli sharpen FILE... [options]
int sharpenCommand(const std::vector<std::string>& arguments, const ProgramFolders& folders,
                   bool terminal, std::ostream& out, std::ostream& err);

// processed/Sharpened-<name>.tif (or .png) in the source's folder, <name> its name without
// the extension.
std::filesystem::path sharpenedPath(const std::filesystem::path& source, ImageFormat format);

// Sharpens each file in turn on `jobs` threads and writes it, at the source's bit depth, to
// its sharpenedPath, with a record of the settings beside it. A file that cannot be read or
// written is named on err ("[2/5] file: reason") and the others go on. Each file written or
// skipped is named on out (on a terminal as a progress line that is
// overwritten). Returns 0 when every file was written, 1 otherwise.
int runSharpen(const SharpenRequest& request, bool terminal, std::ostream& out, std::ostream& err);

}  // namespace pyrelume

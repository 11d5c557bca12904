#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "sharpen/sharpen.h"

namespace pyrelume {

extern const char* const kSharpenHelp;

enum class SharpenedFormat { Tiff, Png };

struct SharpenRequest {
    std::vector<std::string> files;
    SharpenSettings settings;
    SharpenedFormat format = SharpenedFormat::Tiff;
    int jobs = 1;
};

// The settings the options give: "--lr" text (empty: none), each "--unsharp" text in order,
// and whether the guard against ringing is on. Throws SharpenValueError, its text led by
// the option's name, for a value that cannot be used, and when nothing is asked for.
SharpenSettings sharpenSettingsFromOptions(std::string_view lucyRichardson,
                                           const std::vector<std::string>& unsharpMasks,
                                           bool guardBrightEdges);

// processed/Sharpened-<name>.tif (or .png) in the source's folder, <name> its name without
// the extension.
std::filesystem::path sharpenedPath(const std::filesystem::path& source, SharpenedFormat format);

// Sharpens each file in turn on `jobs` threads and writes it, at the source's bit depth, to
// its sharpenedPath. A file that cannot be read or written is named on err and the others go
// on. Each file written is named on out (on a terminal as a progress line that is
// overwritten). Returns 0 when every file was written, 1 otherwise.
int runSharpen(const SharpenRequest& request, bool terminal, std::ostream& out, std::ostream& err);

}  // namespace pyrelume

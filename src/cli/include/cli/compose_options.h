#pragma once

#include <CLI/CLI.hpp>
#include <optional>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "pipeline/animation.h"
#include "pipeline/frame_settings.h"
#include "pipeline/setting_declarations.h"
#include "shell/program_folders.h"
#include "shell/settings_file.h"

namespace pyrelume {

// What one compose run does to every frame: the typed settings of a frame, and how the run
// goes.
//
// To give compose a new option: declare the setting (pipeline/setting_declarations.h), give
// FrameSettings its typed field, and bind the option to it in declareComposeOptions; parsing,
// checking, the help, the settings line of the report and the stored fallback follow.
struct ComposeSettings {
    std::vector<std::string> files;
    FrameSettings frame;
    std::string suffix = "-";   // put before the source's name in the result names
    std::optional<int> format;  // item of the --format words: the save-as words, then "tif"
    int depth = 8;              // bits a sample of the composite and colour results
    int jobs = 1;
    bool skipExisting = false;
    Shard shard;
    // Sharpening before the split: given either, these two replace what the window stored
    // (an "--lr" left out is then no deconvolution); noSharpen turns a stored one off.
    std::optional<std::string> lucyRichardson;
    std::vector<std::string> unsharpMasks;
    bool noSharpen = false;
    AnimationSettings animation;  // the movie made of the results, when it names one
};

// Declares every compose option on `app`, each bound to its field of `settings`.
std::vector<StoredFallback> declareComposeOptions(CLI::App& app, ComposeSettings& settings);

// --lr and --unsharp, declared alike for every command that sharpens.
CLI::Option* addLucyRichardsonOption(CLI::App& app, std::optional<std::string>& text);
CLI::Option* addUnsharpMaskOption(CLI::App& app, std::vector<std::string>& texts);

// With none of --lr, --unsharp and --no-sharpen given, takes the sharpening the window stored
// as if typed, so that the settings line (and --skip-existing) knows of it. Throws
// CLI::ValidationError naming the file when a stored value cannot be used.
void applyStoredSharpening(CLI::App& app, const SettingsFile& stored);

// Refuses, as a usage error naming the file and why, a colouring run whose palette strip
// cannot be read from `folders`: every frame would fail after all its other work. Otherwise
// the strip's entries (none without colouring).
std::vector<Color32> readComposePalette(const ComposeSettings& settings,
                                        const ProgramFolders& folders);

// Refuses, as a usage error (CLI::ValidationError), options that cannot go together: 16-bit
// results in a format of 8 bits, TIFF results at 8 bits, three limb points with --round-disk
// (which finds the limb itself), a movie sharded or that cannot be written. Run once the stored
// values are in; a format only stored, not
// typed, gives way to PNG at 16 bits. Then completes the frame settings from the options.
void completeComposeSettings(CLI::App& app, ComposeSettings& settings);

}  // namespace pyrelume

#pragma once

#include <CLI/CLI.hpp>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "disk/seamless.h"
#include "image/image_format.h"
#include "image/point.h"
#include "shell/controls.h"
#include "shell/program_folders.h"

namespace pyrelume {

enum class Colorize { None, Source, Target, Both };

// What one compose run does to every frame. A setting left empty keeps the value the window
// restores from its settings file.
//
// To give compose a new option: add its field here, declare it in declareComposeOptions and
// say what it sets in applyComposeSettings (compose_options.cpp); parsing, checking, the
// help, the settings line of the report and the stored fallback all follow from that.
struct ComposeSettings {
    std::vector<std::string> files;
    std::optional<int> cameraBit;                    // CameraBit
    std::optional<int> background;                   // BG
    std::optional<int> intensity;                    // item of RadioGroup1
    std::optional<bool> denoise;                     // CheckBoxGaussian
    std::optional<std::array<Point, 3>> limbPoints;  // none: find the limb
    std::optional<bool> blend;                       // CheckBoxBlendH2L
    Colorize colorize = Colorize::None;
    bool negative = false;
    std::optional<int> palette;  // item of RadioGroupPalettes
    std::optional<int> format;   // item of RadioGroupSavings
    std::string suffix = "-";
    int jobs = 1;
    bool skipExisting = false;
    Shard shard;
    // Sharpening before the split: given either, these two replace what the window stored
    // (an "--lr" left out is then no deconvolution); noSharpen turns a stored one off.
    std::optional<std::string> lucyRichardson;  // EditSharpenLR
    std::vector<std::string> unsharpMasks;      // EditSharpenUnsharp, joined by ";"
    bool noSharpen = false;                     // CheckBoxSharpen off
    bool seamless = false;  // CheckBoxSeamless: the seamless composite instead of the paste
    SeamlessOptions seamlessOptions;
    int depth = 8;           // bits a sample of the composite and colour results
    bool roundDisk = false;  // make an oval disk round before the limb is fitted
};

// The format item that writes TIFF files: beyond the window's "Save as ..." items, and only
// at 16 bits.
inline constexpr int kTiffFormatItem = 4;

// The format the disk and colour results are written in at full depth, when they are.
std::optional<ImageFormat> fullDepthFormat(const ComposeSettings& settings);

// Declares every compose option on `app`, each bound to its field of `settings`.
std::vector<StoredFallback> declareComposeOptions(CLI::App& app, ComposeSettings& settings);

// With none of --lr, --unsharp and --no-sharpen given, takes the sharpening the window stored
// as if typed, so that the settings line (and --skip-existing) knows of it. Throws
// CLI::ValidationError naming the file when a stored value cannot be used.
void applyStoredSharpening(CLI::App& app, const SettingsFile& stored);

// Refuses, as a usage error naming the file and why, a colouring run whose palette strip
// cannot be read from `folders`: every frame would fail after all its other work.
void checkPaletteReadable(const ComposeSettings& settings, const ProgramFolders& folders);

// Refuses, as a usage error (CLI::ValidationError), options that cannot go together: 16-bit
// results in a format of 8 bits, TIFF results at 8 bits, three limb points with --round-disk
// (which finds the limb itself). Run once the stored values are in; a format only stored, not
// typed, gives way to PNG at 16 bits.
void checkComposeCombination(const CLI::App& app, ComposeSettings& settings);

// Sets the window's controls from the settings: what a person would type before loading.
void applyComposeSettings(const ComposeSettings& settings, Controls& controls);

// The buttons that colour a composed frame, in order.
std::vector<std::string> colouringButtons(const ComposeSettings& settings);

}  // namespace pyrelume

#pragma once

#include <CLI/CLI.hpp>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "image/point.h"
#include "shell/controls.h"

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
};

// Declares every compose option on `app`, each bound to its field of `settings`.
std::vector<StoredFallback> declareComposeOptions(CLI::App& app, ComposeSettings& settings);

// Sets the window's controls from the settings: what a person would type before loading.
void applyComposeSettings(const ComposeSettings& settings, Controls& controls);

// The buttons that colour a composed frame, in order.
std::vector<std::string> colouringButtons(const ComposeSettings& settings);

}  // namespace pyrelume

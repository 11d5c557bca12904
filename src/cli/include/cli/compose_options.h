#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "pipeline/run_choices.h"
#include "shell/settings_file.h"

namespace pyrelume {

// What one compose run is given: its frames, and the choices every frame is composed with.
//
// To give compose a new option: declare the setting with its field
// (pipeline/setting_declarations.cpp); the option, its check, its help, its stored fallback
// and its place in the records follow.
struct ComposeRequest {
    std::vector<std::string> files;
    RunChoices choices;
};

// Declares every compose option on `app`, each bound to its field of `request`.
void declareComposeOptions(CLI::App& app, ComposeRequest& request);

// Gives every option left out the value the window stored, as the window would start with it
// (its sharpening only when no sharpening option was typed), and lets a format only stored,
// not typed, give way to the first one that writes the results' depth. Throws
// CLI::ValidationError naming the file when a stored value cannot be used, or when
// --no-sharpen is given with a sharpening.
void takeComposeStoredSettings(const CLI::App& app, const SettingsFile& stored,
                               RunChoices& choices);

}  // namespace pyrelume

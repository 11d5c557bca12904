#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "pipeline/run_choices.h"
#include "pipeline/setting_declarations.h"
#include "shell/settings_file.h"

namespace pyrelume {

// Parses a command's arguments (the words after its name) with the options declared on `app`.
// Nothing when the command should go on; otherwise its exit status: 0 after printing the help
// to `out`, 2 after one line to `err` naming what was wrong and pointing to the help.
std::optional<int> parseArguments(CLI::App& app, const std::vector<std::string>& arguments,
                                  std::ostream& out, std::ostream& err);

// The one line a command writes when it cannot go on with what it was given: its name, the
// reason and where to read how it is used.
std::string usageErrorLine(const CLI::App& app, const std::string& why);

// One word of `words`, in any letter case.
CLI::Validator oneOfWords(const std::vector<std::string>& words);

// An option taking one word of `words` in any letter case, handed on as its index.
CLI::Option* addWordOption(CLI::App& app, const std::string& name, std::optional<int>& item,
                           const std::vector<std::string>& words, const std::string& help);

// The option of a declared setting, bound to its field in `choices`: checked, typed and
// grouped as the declaration says. A flag with a negation is "--x, --no-x".
CLI::Option* addSettingOption(CLI::App& app, const Setting& setting, RunChoices& choices);
// The options of every setting `command` takes, in the table's order.
void addSettingOptions(CLI::App& app, RunChoices& choices, SettingCommand command);

// Takes the window's stored value of each setting whose option was left out and that
// `wanted` picks; settings stored together are taken only when none of them was typed.
// Throws CLI::ValidationError naming the file, the key and the value when a stored value is
// one the setting refuses.
void takeStoredSettings(const CLI::App& app, const SettingsFile& stored, RunChoices& choices,
                        const std::function<bool(const Setting&)>& wanted);

// The options given on the command line that decide what a run makes, as typed: "--lr 2
// --no-deringing". Those of how a run goes (their group names one) are left out.
std::string settingsLine(const CLI::App& app);

}  // namespace pyrelume

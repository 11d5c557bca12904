#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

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

// A whole number, read as the window reads an edit, that is one of `numbers` or in the range
// from `lowest` to `highest`.
CLI::Validator oneOfNumbers(const std::vector<int>& numbers);
CLI::Validator numberInRange(int lowest, int highest);

// A number of the declared range: never NaN nor an infinity, a whole one where the range says.
CLI::Validator numberWithin(const NumberRange& range);

// The option of a declared number setting, bound to `value`, checked against the declaration's
// range or values.
template <typename Number>
CLI::Option* addNumberOption(CLI::App& app, const SettingDeclaration& setting, Number& value) {
    CLI::Option* option = app.add_option(setting.option, value, setting.help);
    option->type_name(setting.typeName);
    if (setting.range) {
        option->transform(numberWithin(*setting.range));
    } else if (!setting.numbers.empty()) {
        option->transform(oneOfNumbers(setting.numbers));
    }
    return option;
}

// One word of `words`, in any letter case.
CLI::Validator oneOfWords(const std::vector<std::string>& words);

// An option taking one word of `words` in any letter case, handed on as its index.
CLI::Option* addWordOption(CLI::App& app, const std::string& name,
                           const std::vector<std::string>& words, const std::string& help,
                           const std::function<void(int index)>& chosen);
CLI::Option* addWordOption(CLI::App& app, const std::string& name, std::optional<int>& item,
                           const std::vector<std::string>& words, const std::string& help);

// A text that may stand inside a file's name: no folder separator.
CLI::Validator fileNamePart();

// The K-th of N fixed slices of a list of files (counted from 1).
struct Shard {
    int index = 1;
    int count = 1;

    // The files of this slice: contiguous, in list order, the slices as even as can be.
    std::vector<std::string> of(const std::vector<std::string>& files) const;
};

// `--shard K/N`, in the running group.
CLI::Option* addShardOption(CLI::App& app, Shard& shard);

// The group of the options that say how a run goes (how many jobs, which frames) rather than
// what it makes; settingsLine leaves them out.
inline constexpr const char* kRunningGroup = "Running";
// The group of the options of the movie made of a run's results, which leave each frame's
// results as they are; settingsLine leaves them out too.
inline constexpr const char* kMovieGroup = "Movie";

// The options that decide what a run makes, as they would be typed, with the values they got
// from the command line or the settings file, or their defaults: "--camera-bit 12 --denoise".
std::string settingsLine(const CLI::App& app);

// An option that, left out, takes what the window stored under a key of the settings file.
struct StoredFallback {
    CLI::Option* option;
    std::string key;
    // For a radio group: the option's words by item index, as the file stores the index.
    std::vector<std::string> words;
};

// Gives each option left out on the command line the value stored in `stored`, checked as if
// it had been typed. Throws CLI::ValidationError naming the file, the key and the value when a
// stored value is one the option would refuse.
void applyStoredFallbacks(const std::vector<StoredFallback>& fallbacks, const SettingsFile& stored);

// Gives `option` the `values` that the stored `key`=`text` stands for, checked as if typed;
// throwStoredValueRefused when the option refuses one.
void takeStoredValue(CLI::Option& option, const std::vector<std::string>& values,
                     const SettingsFile& stored, const std::string& key, const std::string& text);
// Throws CLI::ValidationError: "<file> stores <key>=<text>, which <option> refuses: <why>".
[[noreturn]] void throwStoredValueRefused(const CLI::Option& option, const SettingsFile& stored,
                                          const std::string& key, const std::string& text,
                                          std::string why);

}  // namespace pyrelume

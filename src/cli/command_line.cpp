#include "cli/command_line.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <ostream>
#include <sstream>

#include "shell/edit_text.h"

namespace pyrelume {
namespace {

bool sameWordIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

std::string joined(const std::vector<std::string>& words, const std::string& separator) {
    std::string text;
    for (const std::string& word : words) {
        text += (text.empty() ? "" : separator) + word;
    }
    return text;
}

// The stored text as the option would be typed: a radio group stores the item's index.
std::string storedAsTyped(const StoredFallback& fallback, const std::string& stored) {
    if (fallback.words.empty()) {
        return stored;
    }
    const auto index = parseEditInteger(stored);
    return index && *index >= 0 && *index < static_cast<int>(fallback.words.size())
               ? fallback.words[static_cast<std::size_t>(*index)]
               : stored;
}

int wordIndexOf(const std::vector<std::string>& words, const std::string& word) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (sameWordIgnoringCase(words[i], word)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The first word that reads as a short option the command does not know and is no number:
// most often a file whose name begins with a dash.
std::optional<std::string> dashedFileName(const CLI::App& app,
                                          const std::vector<std::string>& arguments) {
    for (const std::string& word : arguments) {
        if (word == "--") {
            break;
        }
        double number = 0;
        const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), number);
        const bool isNumber = error == std::errc() && end == word.data() + word.size();
        if (word.size() > 1 && word[0] == '-' && word[1] != '-' && !isNumber &&
            app.get_option_no_throw(word.substr(0, word.find('='))) == nullptr) {
            return word;
        }
    }
    return std::nullopt;
}

}  // namespace

namespace {

// The help as a person reads it: a flag and its negation as "--blend, --no-blend (default
// --blend)" rather than the parser's own notation of them.
class ReadableHelp : public CLI::Formatter {
public:
    std::string make_option_name(const CLI::Option* option, bool positional) const override {
        if (positional || option->get_expected_min() != 0) {
            return CLI::Formatter::make_option_name(option, positional);
        }
        std::string names;
        for (const std::string& name : option->get_snames()) {
            names += (names.empty() ? "-" : ", -") + name;
        }
        for (const std::string& name : option->get_lnames()) {
            names += (names.empty() ? "--" : ", --") + name;
        }
        return names;
    }

    std::string make_option_opts(const CLI::Option* option) const override {
        const std::vector<std::string>& names = option->get_lnames();
        if (option->get_expected_min() != 0 || names.size() < 2 ||
            option->get_default_str().empty()) {
            return CLI::Formatter::make_option_opts(option);
        }
        const bool set = option->get_default_str() != "false";
        return " (default --" + names[set ? 0 : 1] + ")";
    }
};

}  // namespace

std::optional<int> parseArguments(CLI::App& app, const std::vector<std::string>& arguments,
                                  std::ostream& out, std::ostream& err) {
    app.formatter(std::make_shared<ReadableHelp>());
    // CLI11 takes the words last first.
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return 0;
    } catch (const CLI::CallForVersion& version) {
        out << version.what() << '\n';
        return 0;
    } catch (const CLI::ParseError& error) {
        std::string why = error.what();
        // Only a word left over or a file missing can be a file the parser took for an option.
        const bool leftOver = dynamic_cast<const CLI::RequiredError*>(&error) != nullptr ||
                              dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr;
        if (const auto dashed = leftOver ? dashedFileName(app, arguments) : std::nullopt) {
            why += "; a file named " + *dashed + " is given as ./" + *dashed + " or after --";
        }
        err << usageErrorLine(app, why) << '\n';
        return 2;
    }
    return std::nullopt;
}

std::string usageErrorLine(const CLI::App& app, const std::string& why) {
    return app.get_name() + ": " + why + " (see " + app.get_name() + " --help)";
}

CLI::Option* addWordOption(CLI::App& app, const std::string& name,
                           const std::vector<std::string>& words, const std::string& help,
                           const std::function<void(int index)>& chosen) {
    // The word itself stays the option's result, so the settings line shows it as typed.
    return app
        .add_option_function<std::string>(
            name, [chosen, words](const std::string& word) { chosen(wordIndexOf(words, word)); },
            help)
        ->check(oneOfWords(words))
        ->type_name(joined(words, "|"));
}

CLI::Option* addWordOption(CLI::App& app, const std::string& name, std::optional<int>& item,
                           const std::vector<std::string>& words, const std::string& help) {
    return addWordOption(app, name, words, help, [&item](int index) { item = index; });
}

CLI::Validator wholeNumber(const std::function<bool(int)>& accepted, const std::string& what) {
    return CLI::Validator(
        [accepted, what](std::string& value) -> std::string {
            // Read as the window reads an edit, and handed on in plain decimal so that CLI11
            // does not take "012" for an octal number.
            const auto number = parseEditInteger(value);
            if (!number || !accepted(*number)) {
                return "\"" + value + "\" is not " + what;
            }
            value = std::to_string(*number);
            return {};
        },
        "");
}

CLI::Validator oneOfNumbers(const std::vector<int>& numbers) {
    std::vector<std::string> words;
    for (const int number : numbers) {
        words.push_back(std::to_string(number));
    }
    return wholeNumber(
        [numbers](int n) { return std::find(numbers.begin(), numbers.end(), n) != numbers.end(); },
        "one of " + joined(words, ", "));
}

CLI::Validator numberInRange(int lowest, int highest) {
    return wholeNumber(
        [=](int n) { return n >= lowest && n <= highest; },
        "a whole number from " + std::to_string(lowest) + " to " + std::to_string(highest));
}

namespace {

std::string plainNumber(double number) {
    std::ostringstream text;
    text << number;
    return text.str();
}

}  // namespace

CLI::Validator numberWithin(const NumberRange& range) {
    if (range.whole) {
        return numberInRange(static_cast<int>(range.lowest), static_cast<int>(range.highest));
    }
    const std::string what =
        "a number from " + plainNumber(range.lowest) + " to " + plainNumber(range.highest);
    return CLI::Validator(
        [range, what](std::string& value) -> std::string {
            // "+2", as a person writes a UTC offset east of Greenwich; handed on without it.
            const bool plus = value.size() > 1 && value[0] == '+' && value[1] != '-';
            const std::string_view digits = std::string_view(value).substr(plus ? 1 : 0);
            double number = 0;
            const char* end = digits.data() + digits.size();
            const auto [stop, error] = std::from_chars(digits.data(), end, number);
            // NaN passes every comparison's negation: only a finite number inside is taken.
            if (error != std::errc() || stop != end || !std::isfinite(number) ||
                !(number >= range.lowest && number <= range.highest)) {
                return "\"" + value + "\" is not " + what;
            }
            value = std::string(digits);
            return {};
        },
        "");
}

CLI::Validator fileNamePart() {
    return CLI::Validator(
        [](const std::string& text) -> std::string {
            return text.find('/') == std::string::npos
                       ? std::string()
                       : "\"" + text + "\" holds a /: it is put into each result's file name";
        },
        "");
}

CLI::Validator oneOfWords(const std::vector<std::string>& words) {
    return CLI::Validator(
        [words](const std::string& value) -> std::string {
            return wordIndexOf(words, value) >= 0
                       ? std::string()
                       : "\"" + value + "\" is not one of " + joined(words, ", ");
        },
        "");
}

void applyStoredFallbacks(const std::vector<StoredFallback>& fallbacks,
                          const SettingsFile& stored) {
    static const std::string kSection = "Controls";
    static const std::string kMissing = "\n";  // no line of the file holds a line break
    for (const StoredFallback& fallback : fallbacks) {
        if (fallback.option->count() > 0) {
            continue;
        }
        const std::string text = stored.readString(kSection, fallback.key, kMissing);
        if (text == kMissing) {
            continue;
        }
        takeStoredValue(*fallback.option, {storedAsTyped(fallback, text)}, stored, fallback.key,
                        text);
    }
}

void takeStoredValue(CLI::Option& option, const std::vector<std::string>& values,
                     const SettingsFile& stored, const std::string& key, const std::string& text) {
    try {
        for (const std::string& value : values) {
            option.add_result(value);
        }
        option.run_callback();
    } catch (const CLI::Error& error) {
        throwStoredValueRefused(option, stored, key, text, error.what());
    }
}

void throwStoredValueRefused(const CLI::Option& option, const SettingsFile& stored,
                             const std::string& key, const std::string& text, std::string why) {
    // CLI11 starts its reason with the option's name, which this line names already.
    const std::string prefix = option.get_name() + ": ";
    if (why.starts_with(prefix)) {
        why.erase(0, prefix.size());
    }
    throw CLI::ValidationError(stored.path().string() + " stores " + key + "=" + text + ", which " +
                               option.get_name() + " refuses: " + why);
}

std::vector<std::string> Shard::of(const std::vector<std::string>& files) const {
    const auto boundary = [&](int k) {
        return files.begin() +
               static_cast<std::ptrdiff_t>(files.size() * static_cast<std::size_t>(k) /
                                           static_cast<std::size_t>(count));
    };
    return {boundary(index - 1), boundary(index)};
}

CLI::Option* addShardOption(CLI::App& app, Shard& shard) {
    const auto parsed = [](const std::string& text) -> std::optional<Shard> {
        const std::size_t slash = text.find('/');
        if (slash == std::string::npos) {
            return std::nullopt;
        }
        const auto index = parseEditInteger(text.substr(0, slash));
        const auto count = parseEditInteger(text.substr(slash + 1));
        if (!index || !count || *count < 1 || *index < 1 || *index > *count) {
            return std::nullopt;
        }
        return Shard{*index, *count};
    };
    return app
        .add_option_function<std::string>(
            "--shard", [&shard, parsed](const std::string& text) { shard = *parsed(text); },
            "take only the K-th of N even slices of the files, so that N machines or jobs "
            "share a night")
        ->check(CLI::Validator(
            [parsed](const std::string& text) {
                return parsed(text) ? std::string()
                                    : "\"" + text + "\" is not K/N with 1 <= K <= N";
            },
            ""))
        ->type_name("K/N")
        ->group(kRunningGroup);
}

std::string settingsLine(const CLI::App& app) {
    std::string line;
    for (const CLI::Option* option : app.get_options()) {
        if (option->get_positional() || option == app.get_help_ptr() ||
            option->get_group() == kRunningGroup || option->get_group() == kMovieGroup) {
            continue;
        }
        const std::vector<std::string>& results = option->results();
        const std::string value = results.empty() ? option->get_default_str() : results.back();
        if (option->get_expected_min() == 0) {
            // A flag: its own name when set, its negation ("--no-...") when cleared.
            const std::vector<std::string>& names = option->get_lnames();
            const bool set = !value.empty() && value != "false";
            if (set || (!value.empty() && names.size() > 1)) {
                line += " --" + names[set ? 0 : 1];
            }
        } else if (results.size() > 1 &&
                   option->get_multi_option_policy() == CLI::MultiOptionPolicy::TakeAll) {
            // Given several times, each time counts (compose's --unsharp masks).
            for (const std::string& each : results) {
                line += " " + option->get_name() + " " + each;
            }
        } else if (!value.empty() || !results.empty()) {
            line += " " + option->get_name() + " " + (value.empty() ? "\"\"" : value);
        }
    }
    return line.empty() ? line : line.substr(1);
}

}  // namespace pyrelume

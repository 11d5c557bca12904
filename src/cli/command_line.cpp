/*
 * Joins the program's settings to the CLI11 parser. addSettingOptions declares an option for each
 * setting of a command, parseArguments runs the parser and turns its exceptions into output and an
 * exit status, and takeStoredSettings fills in what was not typed. settingsLine goes the other way
 * and rebuilds a command line from the parser's results. The option callbacks hold references to
 * the settings and to the caller's RunChoices, so both must outlive the parse.
 */
#include "cli/command_line.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <ostream>
#include <sstream>

namespace pyrelume {
namespace {

// The four-iterator std::equal makes words of different length unequal. The casts are needed
// because std::tolower is undefined for negative char values.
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

// The position is the value addWordOption stores, so the order of the words carries meaning; -1
// says that none matches.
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
        // Words after "--" are taken as files already and need no hint.
        if (word == "--") {
            break;
        }
        double number = 0;
        // A number must use up the whole word: "-5" is one, while "-5.tif" stops at the "t" and
        // counts as a possible file name.
        const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), number);
        const bool isNumber = error == std::errc() && end == word.data() + word.size();
        // The word is cut at "=" before the lookup, so "-x=3" is looked up as "-x". A lone "-" and
        // words with two dashes are passed over.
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
        // A minimum of 0 expected values marks a flag; options with a value and positionals keep
        // the parser's own form.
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
        // Only a flag with a second long name and a default text gets the special form, which is
        // what addSettingOption sets up for a recorded setting with a negation.
        if (option->get_expected_min() != 0 || names.size() < 2 ||
            option->get_default_str().empty()) {
            return CLI::Formatter::make_option_opts(option);
        }
        // The setting's own name is declared first and its negation second, so a default of
        // "false" picks names[1].
        const bool set = option->get_default_str() != "false";
        return " (default --" + names[set ? 0 : 1] + ")";
    }
};

}  // namespace

// Returns nothing when the command should go on, else the exit status to end with: 0 after help or
// version, 2 after a usage error. Exceptions of type CLI::ParseError thrown by a command's final
// callback arrive here too, since that callback runs inside app.parse.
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

// item is held by reference and written during the parse, so it must outlive the app's use; the
// words are copied. The check runs before the callback, so an unknown word is refused and -1 is
// never stored.
CLI::Option* addWordOption(CLI::App& app, const std::string& name, std::optional<int>& item,
                           const std::vector<std::string>& words, const std::string& help) {
    // The word itself stays the option's result, so the settings line shows it as typed.
    return app
        .add_option_function<std::string>(
            name, [&item, words](const std::string& word) { item = wordIndexOf(words, word); },
            help)
        ->check(oneOfWords(words))
        ->type_name(joined(words, "|"));
}

CLI::Validator oneOfWords(const std::vector<std::string>& words) {
    return CLI::Validator(
        [words](const std::string& value) -> std::string {
            // An empty string is CLI11's sign that a value passes; any other text is the reason
            // for refusing it.
            return wordIndexOf(words, value) >= 0
                       ? std::string()
                       : "\"" + value + "\" is not one of " + joined(words, ", ");
        },
        "");
}

namespace {

// A value the setting takes, tried on a copy of the choices so that a refused one changes
// nothing.
CLI::Validator settingCheck(const Setting& setting, const RunChoices& choices) {
    return CLI::Validator(
        [&setting, &choices](const std::string& text) {
            // What take returns is the verdict: empty when the value is accepted, else the reason.
            // The copy is made anew for each value, starting from the choices as they stand.
            RunChoices trial = choices;
            return setting.take(trial, text);
        },
        "");
}

std::string typeNameOf(const Setting& setting) {
    if (!setting.typeName.empty()) {
        return setting.typeName;
    }
    return setting.kind == SettingKind::Choice ? joined(setting.words, "|") : "TEXT";
}

}  // namespace

// Declares one setting in one of three forms: a flag, an option that may be repeated, or an option
// with a single value. Each form ends in setting.take on the caller's choices, and the defaults
// shown in the help are read from those choices now, so they must hold their defaults before this
// call.
CLI::Option* addSettingOption(CLI::App& app, const Setting& setting, RunChoices& choices) {
    CLI::Option* option = nullptr;
    if (setting.kind == SettingKind::Flag) {
        // The "!" makes the second name clear the flag, as in "--blend,!--no-blend"; the callback
        // then sees a count that is not positive and stores "0".
        const std::string names =
            setting.negation.empty() ? setting.option : setting.option + ",!" + setting.negation;
        option = app.add_flag_function(
            names,
            [&setting, &choices](std::int64_t count) {
                setting.take(choices, count > 0 ? "1" : "0");
            },
            setting.help);
        if (!setting.negation.empty() && setting.recorded()) {
            // Changes only the text of the help; ReadableHelp reads it to name the default form.
            option->default_str(setting.values(choices).front() == "1" ? "true" : "false");
        }
    } else if (setting.repeatable) {
        option = app.add_option_function<std::vector<std::string>>(
                        setting.option,
                        [&setting, &choices](const std::vector<std::string>& texts) {
                            for (const std::string& text : texts) {
                                setting.take(choices, text);
                            }
                        },
                        setting.help)
                     ->allow_extra_args(false)
                     ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    } else {
        option = app.add_option_function<std::string>(
            setting.option,
            [&setting, &choices](const std::string& text) { setting.take(choices, text); },
            setting.help);
        // A default is shown only when the setting is recorded as exactly one value.
        if (const std::vector<std::string> values = setting.values(choices);
            setting.recorded() && values.size() == 1) {
            option->default_str(values.front());
        }
    }
    if (setting.kind != SettingKind::Flag) {
        option->check(settingCheck(setting, choices))->type_name(typeNameOf(setting));
    }
    // The group also decides what settingsLine prints: it leaves out options outside the group
    // "Options".
    if (!setting.group.empty()) {
        option->group(setting.group);
    }
    return option;
}

void addSettingOptions(CLI::App& app, RunChoices& choices, SettingCommand command) {
    for (const Setting& setting : runSettings()) {
        // commands is a set of bits, so one setting can belong to several commands.
        if (setting.commands & command) {
            addSettingOption(app, setting, choices);
        }
    }
}

// Must run after the options have been parsed, because count() tells a typed option from an
// untouched one. What was typed wins over the file.
void takeStoredSettings(const CLI::App& app, const SettingsFile& stored, RunChoices& choices,
                        const std::function<bool(const Setting&)>& wanted) {
    const auto typed = [&app](const Setting& setting) {
        const CLI::Option* option = app.get_option_no_throw(setting.option);
        return option != nullptr && option->count() > 0;
    };
    const auto left = [&](const Setting& setting) {
        if (!wanted(setting) || app.get_option_no_throw(setting.option) == nullptr ||
            typed(setting)) {
            return false;
        }
        // Settings with the same storedTogether name are taken from the file as a set: one typed
        // member keeps the stored values of the others out, so that old and new values do not mix.
        return setting.storedTogether.empty() ||
               std::ranges::none_of(runSettings(), [&](const Setting& other) {
                   return other.storedTogether == setting.storedTogether && typed(other);
               });
    };
    static const std::string kMissing = "\n";  // no line of the file holds a line break
    const StoredLookup lookup = [&stored](const std::string& section,
                                          const std::string& key) -> std::optional<std::string> {
        // The marker comes back when the key is absent, so a key stored with empty text still
        // counts as present.
        std::string text = stored.readString(section, key, kMissing);
        return text == kMissing ? std::nullopt : std::optional(std::move(text));
    };
    if (const auto refusal = takeWindowsStoredSettings(lookup, choices, left)) {
        throw CLI::ValidationError(storedRefusalText(*refusal, stored.path()));
    }
}

// Lists what the parser was given, in the order of declaration; values taken from the settings
// file are no parser results and do not appear.
std::string settingsLine(const CLI::App& app) {
    std::string line;
    for (const CLI::Option* option : app.get_options()) {
        const std::vector<std::string>& results = option->results();
        if (option->get_positional() || option == app.get_help_ptr() ||
            option->get_group() != "Options" || results.empty()) {
            continue;
        }
        if (option->get_expected_min() == 0) {
            // A flag: its own name when set, its negation ("--no-...") when cleared.
            const std::vector<std::string>& names = option->get_lnames();
            const bool set = results.back() != "false";
            // A cleared flag without a negation has no name to print and is left out.
            if (set || names.size() > 1) {
                line += " --" + names[set ? 0 : 1];
            }
            continue;
        }
        // Given several times, each time counts (--unsharp masks).
        const bool eachCounts =
            option->get_multi_option_policy() == CLI::MultiOptionPolicy::TakeAll;
        // Otherwise the last value given stands: for results 2 and 8 the loop starts at index 1
        // and prints 8 alone, while under TakeAll it starts at 0 and prints both.
        for (std::size_t i = eachCounts ? 0 : results.size() - 1; i < results.size(); ++i) {
            line += " " + option->get_name() + " " + (results[i].empty() ? "\"\"" : results[i]);
        }
    }
    // Drops the space that every entry begins with.
    return line.empty() ? line : line.substr(1);
}

}  // namespace pyrelume

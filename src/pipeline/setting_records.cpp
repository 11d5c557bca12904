/*
 * Turns a run's choices into one line of options and reads such lines back. Writing walks the
 * settings in the order of runSettings. Reading looks first at how the text begins: after "night
 * window" it expects key=value words, otherwise options and their values. Both readers fill a
 * fresh RunChoices, give up with nullopt at the first text a setting refuses, and call
 * settleChoices only once the last value is in.
 */
#include <algorithm>

#include "pipeline/number_text.h"
#include "pipeline/setting_declarations.h"

// The record of what made a frame's results: the run's choices as they would be typed, and
// the lines earlier versions recorded, read back into choices.

namespace pyrelume {
namespace {

// The words of a line: a value runs on to the next word that names an option.
std::vector<std::pair<const Setting*, std::string>> optionsOfLine(std::string_view line,
                                                                  bool& known) {
    // An empty line gives an empty list with known still true, so a caller must test known, not
    // the list, to tell a refused line from one without options.
    std::vector<std::pair<const Setting*, std::string>> given;
    known = true;
    std::size_t pos = 0;
    while (pos < line.size()) {
        const std::size_t end = std::min(line.find(' ', pos), line.size());
        const std::string_view word = line.substr(pos, end - pos);
        pos = end + 1;
        const auto named = std::ranges::find_if(runSettings(), [&](const Setting& setting) {
            // Two spaces in a row make an empty word, which would equal the empty negation of a
            // setting that has none, hence the test.
            return word == setting.option ||
                   (!setting.negation.empty() && word == setting.negation);
        });
        if (named != runSettings().end()) {
            const bool negated = word == named->negation;
            given.emplace_back(
                &*named, named->kind == SettingKind::Flag ? (negated ? "0" : "1") : std::string());
            continue;
        }
        // A flag takes no further words, so a plain word after one, or at the start of the line,
        // refuses the whole line.
        if (given.empty() || given.back().first->kind == SettingKind::Flag) {
            known = false;
            return {};
        }
        std::string& value = given.back().second;
        value += (value.empty() ? "" : " ") + std::string(word);
    }
    return given;
}

// The settings an earlier Night window recorded: the main window's stored keys, then its own.
std::optional<RunChoices> choicesOfNightWindowLine(std::string_view line) {
    RunChoices choices;
    const Setting* current = nullptr;
    std::string value;
    bool stored = false;
    // Hands over the value gathered so far, once the next key or the end of the line shows that it
    // is complete. Before the first key there is nothing to take, which counts as success.
    const auto takeCurrent = [&] {
        return current == nullptr ||
               takeStoredText(*current, choices, value == "\"\"" ? "" : value).empty();
    };
    std::size_t pos = 0;
    while (pos < line.size()) {
        const std::size_t end = std::min(line.find(' ', pos), line.size());
        const std::string_view word = line.substr(pos, end - pos);
        pos = end + 1;
        const std::size_t equals = word.find('=');
        const std::string_view key = word.substr(0, equals);
        const Setting* named = equals == std::string_view::npos ? nullptr : settingStoredAs(key);
        const bool nightKey = named == nullptr;
        if (nightKey && equals != std::string_view::npos) {
            for (const Setting& setting : runSettings()) {
                if (!setting.nightRow.empty() && (key == setting.formerNightKey ||
                                                  setting_text::wordIndex({setting.name()}, key))) {
                    named = &setting;
                }
            }
        }
        // A word without a known key, even one containing =, continues the current value. With no
        // key before it the line is refused.
        if (named == nullptr) {
            if (current == nullptr) {
                return std::nullopt;
            }
            value += " " + std::string(word);
            continue;
        }
        if (!takeCurrent()) {
            return std::nullopt;
        }
        current = named;
        stored = !nightKey;
        value = std::string(word.substr(equals + 1));
        // A list of the Night window kept a number by its item.
        if (!stored && named->kind == SettingKind::Number && !named->numbers.empty()) {
            // With the numbers 1, 2, 4 a stored 0 is not in the list, so it is read as item 0 and
            // becomes 1. A stored 2 is in the list and stays 2, although item 2 is 4.
            if (const auto item = parseEditInteger(value);
                item && *item >= 0 && *item < std::ssize(named->numbers) &&
                std::ranges::find(named->numbers, *item) == named->numbers.end()) {
                value = std::to_string(named->numbers[static_cast<std::size_t>(*item)]);
            }
        }
    }
    // The last value has no key after it to trigger its taking.
    if (!takeCurrent()) {
        return std::nullopt;
    }
    settleChoices(choices);
    return choices;
}

}  // namespace

std::string recordText(const RunChoices& choices) {
    std::string line;
    for (const Setting& setting : runSettings()) {
        if (!setting.recorded() || !(setting.commands & kComposeCommand)) {
            continue;
        }
        for (const std::string& value : setting.values(choices)) {
            if (setting.kind != SettingKind::Flag) {
                // An empty text tells nothing: left out, as an unset value is.
                line += value.empty() ? "" : " " + setting.option + " " + value;
            } else if (value == "1" || !setting.negation.empty()) {
                // A flag that is off is written as its negation, and one without a negation is
                // left out.
                line += " " + (value == "1" ? setting.option : setting.negation);
            }
        }
    }
    // Each piece begins with a space, so the first one is cut off. On an empty line substr(1)
    // would throw.
    return line.empty() ? line : line.substr(1);
}

std::optional<RunChoices> choicesOfRecord(std::string_view text) {
    constexpr std::string_view kNightWindow = "night window";
    if (text.starts_with(kNightWindow)) {
        // Skips the 12 characters of the prefix and the separator after them. For a text that is
        // just the prefix, the min keeps the start within the text, where substr would otherwise
        // throw, and the line read is empty.
        return choicesOfNightWindowLine(
            text.substr(std::min(text.size(), kNightWindow.size() + 1)));
    }
    bool known = false;
    const auto given = optionsOfLine(text, known);
    if (!known) {
        return std::nullopt;
    }
    RunChoices choices;
    for (const auto& [setting, value] : given) {
        if (!setting->take(choices, value == "\"\"" ? "" : value).empty()) {
            return std::nullopt;
        }
    }
    settleChoices(choices);
    return choices;
}

}  // namespace pyrelume

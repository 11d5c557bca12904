/*
 * Matches text against the words and numbers a setting allows, and phrases the refusal when it
 * does not fit. Text that cannot be read comes back as nullopt, and numberOf also says why. The
 * messages quote the text as it was given, so the user sees what was refused.
 */
#include <algorithm>
#include <cctype>
#include <charconv>

#include "pipeline/number_text.h"
#include "pipeline/setting.h"

namespace pyrelume {

namespace setting_text {

std::string quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

std::string notOneOf(const Setting& setting, std::string_view text) {
    std::string words;
    for (const std::string& word : setting.words) {
        words += (words.empty() ? "" : ", ") + word;
    }
    return quoted(text) + " is not one of " + words;
}

std::optional<bool> flag(std::string_view text) {
    // The four words for off come first, so an index of 4 or more means on: "off" is at 3 and
    // gives false, "YES" is at 6 and gives true.
    if (const auto index = wordIndex({"0", "false", "no", "off", "1", "true", "yes", "on"}, text)) {
        return *index >= 4;
    }
    return std::nullopt;
}

std::optional<int> wordIndex(const std::vector<std::string>& words, std::string_view text) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        // The lengths must agree too, so a mere prefix does not match. The casts are needed
        // because tolower is undefined for a negative char.
        if (std::ranges::equal(words[i], text, [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            })) {
            return static_cast<int>(i);
        }
    }
    return std::nullopt;
}

std::string number(double value) {
    char text[32];
    // Without a precision, to_chars writes the shortest text that reads back as the same double,
    // whatever the locale: 2.5 gives "2.5" and 3.0 gives "3".
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc() ? std::string(text, end) : std::to_string(value);
}

// A list of numbers takes precedence over a range, and a setting with neither takes what
// parseEditNumber accepts. why is written only on refusal: with the numbers 1, 2, 4 the text 3
// gives "3" is not one of 1, 2, 4.
std::optional<double> numberOf(const Setting& setting, std::string_view text, std::string& why) {
    const std::optional<NumberRange>& range = setting.range;
    const bool whole = !setting.numbers.empty() || (range && range->whole);
    // Read as the window reads an edit, so that a number means the same typed anywhere.
    const std::optional<double> number = whole ? [&]() -> std::optional<double> {
        const auto integer = parseEditInteger(text);
        return integer ? std::optional<double>(*integer) : std::nullopt;
    }()
        : parseEditNumber(text);
    std::string values;
    if (!setting.numbers.empty()) {
        for (const int allowed : setting.numbers) {
            values += (values.empty() ? "one of " : ", ") + std::to_string(allowed);
        }
        if (number && std::ranges::find(setting.numbers, static_cast<int>(*number)) !=
                          setting.numbers.end()) {
            return number;
        }
    } else if (range) {
        values = std::string(whole ? "a whole number" : "a number") + " from " +
                 setting_text::number(range->lowest) + " to " +
                 setting_text::number(range->highest);
        // NaN passes every comparison's negation: only a number inside is taken.
        if (number && *number >= range->lowest && *number <= range->highest) {
            return number;
        }
    } else if (number) {
        return number;
    }
    why = quoted(text) + " is not " + (values.empty() ? "a number" : values);
    return std::nullopt;
}

}  // namespace setting_text

}  // namespace pyrelume

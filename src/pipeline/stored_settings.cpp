/*
 * Moves settings between RunChoices and their stored text, where a choice is the position of its
 * word and several values are joined by semicolons. On the way in, the caller's lookup supplies
 * the text, takeStoredText translates it to the typed form, and setting.take judges the result.
 * The first refusal ends the reading and carries what storedRefusalText needs for its message.
 */
#include <algorithm>

#include "pipeline/number_text.h"
#include "pipeline/setting_declarations.h"

// The settings as the settings file keeps them: in the main window's stored form.

namespace pyrelume {

std::string takeStoredText(const Setting& setting, RunChoices& choices, std::string_view text) {
    std::string typed(text);
    if (setting.kind == SettingKind::Flag) {
        const auto number = parseEditInteger(text);
        // Any number but 0 means on, so 2 becomes "1". Text that is no number goes to take
        // unchanged.
        typed = number ? (*number != 0 ? "1" : "0") : typed;
    } else if (setting.kind == SettingKind::Choice) {
        const auto item = parseEditInteger(text);
        // A text that is itself a word wins over a position: with the words 1, 2, 4 the text 2
        // stays 2, while 0 becomes 1.
        if (item && *item >= 0 && *item < std::ssize(setting.words) &&
            !setting_text::wordIndex(setting.words, text)) {
            typed = setting.words[static_cast<std::size_t>(*item)];
        }
    }
    return setting.take(choices, typed);
}

std::string storedTextOf(const Setting& setting, const RunChoices& choices) {
    const std::vector<std::string> values = setting.values(choices);
    if (setting.kind == SettingKind::Choice && !values.empty()) {
        // The value must be one of setting.words, as the index is used without a test.
        return std::to_string(*setting_text::wordIndex(setting.words, values.front()));
    }
    std::string text;
    for (const std::string& value : values) {
        text += (text.empty() ? "" : ";") + value;
    }
    return text;
}

std::optional<StoredRefusal> takeWindowsStoredSettings(
    const StoredLookup& stored, RunChoices& choices,
    const std::function<bool(const Setting&)>& wanted) {
    const auto storedText = [&stored](const Setting& setting) {
        return stored(setting.storedSection, setting.storedKey);
    };
    // Settings taken before a refusal stay in choices, so a caller that gets one holds a partly
    // filled set.
    for (const Setting& setting : runSettings()) {
        if (!setting.storedByWindow() || !wanted(setting)) {
            continue;
        }
        std::optional<std::string> text = storedText(setting);
        // Settings stored together are one choice: once the file holds any of them, the
        // others are what the window shows of them, stored or not.
        if (!text && !setting.storedTogether.empty() &&
            std::ranges::any_of(runSettings(), [&](const Setting& other) {
                // The search covers all run settings, so a stored partner counts even if wanted
                // turns it down.
                return other.storedTogether == setting.storedTogether && storedText(other);
            })) {
            text = setting.windowDefault;
        }
        if (!text) {
            continue;
        }
        if (std::string why = takeStoredText(setting, choices, *text); !why.empty()) {
            return StoredRefusal{setting.option, setting.storedKey, *text, std::move(why)};
        }
    }
    return std::nullopt;
}

std::string storedRefusalText(const StoredRefusal& refusal, const std::filesystem::path& file) {
    return file.string() + " stores " + refusal.key + "=" + refusal.text + ", which " +
           refusal.option + " refuses: " + refusal.why;
}

}  // namespace pyrelume

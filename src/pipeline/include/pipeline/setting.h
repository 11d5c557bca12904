#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// One setting a person gives, declared once and bound to its typed field: the command line's
// option, the main window's stored key, the Night window's control, the record of a frame's
// results and the help all come from its declaration, by loops over the table of them
// (pipeline/setting_declarations.h).

namespace pyrelume {

struct RunChoices;

// The values a number setting takes: those a real frame can need, so that a slip of the finger
// (1e7 pixels of feather) is refused rather than run out of memory.
struct NumberRange {
    double lowest;
    double highest;
    bool whole = false;  // only whole numbers
};

// What a setting's value is, and so what shows it: a check box, a list, an edit.
enum class SettingKind {
    Flag,    // on or off; an option without a value
    Choice,  // one of its words
    Number,  // a number of its range, or one of its numbers
    Text,    // a text its own check takes
};

// Whether the main window keeps the setting in the settings file, and when it writes it there.
enum class WindowStore {
    None,         // the main window has no control for it
    ByLoad,       // each load writes it
    WhenChanged,  // written as it changes
    // Written once a person changed it, so that a settings file stays as it was for everyone
    // who never touches the control.
    OnceChanged,
    ByHand,  // no control: a person writes it into the file
};

// The commands that take a setting as an option.
enum SettingCommand : unsigned {
    kComposeCommand = 1,
    kSharpenCommand = 2,
    kColorizeDirCommand = 4,
    kStackCommand = 8,
};

struct Setting {
    // What a person reads. The option without its dashes is the setting's name everywhere
    // else: its key in the Night window's section and its control there.
    std::string option;
    std::string negation = {};  // a flag's "--no-..." when it may be turned off by name
    SettingKind kind = SettingKind::Text;
    std::string help = {};
    std::string typeName = {};            // how the help names the value
    std::vector<std::string> words = {};  // a choice's, in the order of its values
    std::optional<NumberRange> range = {};
    std::vector<int> numbers = {};  // a number that takes only these values
    bool repeatable = false;        // given again, each value adds to the others
    unsigned commands = kComposeCommand;
    // The help's group. Settings of how a run goes (running, movie) change no frame's results
    // and stay out of its record.
    std::string group = {};
    // Settings taken from the settings file together or not at all: a command given one of
    // them takes none of the others from the file.
    std::string storedTogether = {};
    // A check of a text beyond its kind's: the reason it is refused, "" when taken.
    std::function<std::string(std::string_view text)> check = {};

    // The main window: its control's name and key in the settings file, where and when it is
    // written, and what the window starts with (in the stored form: an item's index, 1 or 0,
    // the text).
    std::string storedKey = {};
    std::string storedSection = "Controls";
    WindowStore window = WindowStore::None;
    std::string windowDefault = {};

    // The Night window: the row of its form the control joins ("" for none), the caption
    // before it within the row, what an empty edit shows, a list's items when they are not the
    // words, and the key an earlier Night window kept it under.
    std::string nightRow = {};
    std::string nightCaption = {};
    std::string placeholder = {};
    std::vector<std::string> itemCaptions = {};
    std::string formerNightKey = {};

    // The field, bound by bindSetting: its values as they would be typed (none while unset; one
    // each for a repeated setting; a flag's "1" or "0"), and the taking of one typed text into
    // it, which says why when it refuses the text ("" when taken).
    std::function<std::vector<std::string>(const RunChoices&)> values = {};
    std::function<std::string(RunChoices&, std::string_view text)> take = {};

    std::string name() const { return option.substr(2); }
    bool recorded() const { return group.empty(); }
    bool storedByWindow() const { return window != WindowStore::None; }
};

// The texts of values, shared by every setting of their type.
namespace setting_text {

std::string quoted(std::string_view text);
// "1"/"0", "true"/"false", "yes"/"no", "on"/"off", in any letter case.
std::optional<bool> flag(std::string_view text);
// "\"x\" is not one of a, b, c": a choice's refusal.
std::string notOneOf(const Setting& setting, std::string_view text);
// The index of a word among `words`, in any letter case.
std::optional<int> wordIndex(const std::vector<std::string>& words, std::string_view text);
// A number as it is shown: the shortest text that reads back to it ("12", "1.3").
std::string number(double value);
// The number of the setting's range or numbers in `text`; `why` says why not otherwise.
std::optional<double> numberOf(const Setting& setting, std::string_view text, std::string& why);

}  // namespace setting_text

// How a field's values are typed and read back.
template <typename T, typename Enable = void>
struct SettingCodec;

template <>
struct SettingCodec<bool> {
    static std::vector<std::string> format(const Setting&, bool on) { return {on ? "1" : "0"}; }
    static std::string parse(const Setting&, std::string_view text, bool& on) {
        const std::optional<bool> value = setting_text::flag(text);
        if (!value) {
            return setting_text::quoted(text) + " is neither on (1) nor off (0)";
        }
        on = *value;
        return {};
    }
};

template <typename Number>
struct SettingCodec<Number, std::enable_if_t<std::is_arithmetic_v<Number>>> {
    static std::vector<std::string> format(const Setting&, Number value) {
        return {setting_text::number(static_cast<double>(value))};
    }
    static std::string parse(const Setting& setting, std::string_view text, Number& value) {
        std::string why;
        const std::optional<double> number = setting_text::numberOf(setting, text, why);
        if (number) {
            value = static_cast<Number>(*number);
        }
        return why;
    }
};

template <typename Enum>
struct SettingCodec<Enum, std::enable_if_t<std::is_enum_v<Enum>>> {
    static std::vector<std::string> format(const Setting& setting, Enum value) {
        return {setting.words.at(static_cast<std::size_t>(value))};
    }
    static std::string parse(const Setting& setting, std::string_view text, Enum& value) {
        const std::optional<int> index = setting_text::wordIndex(setting.words, text);
        if (!index) {
            return setting_text::notOneOf(setting, text);
        }
        value = static_cast<Enum>(*index);
        return {};
    }
};

template <>
struct SettingCodec<std::string> {
    static std::vector<std::string> format(const Setting&, const std::string& text) {
        return {text};
    }
    static std::string parse(const Setting& setting, std::string_view text, std::string& value) {
        if (setting.check) {
            if (std::string why = setting.check(text); !why.empty()) {
                return why;
            }
        }
        value = std::string(text);
        return {};
    }
};

// Unset while empty; an empty text unsets it again.
template <typename T>
struct SettingCodec<std::optional<T>> {
    static std::vector<std::string> format(const Setting& setting, const std::optional<T>& value) {
        return value ? SettingCodec<T>::format(setting, *value) : std::vector<std::string>();
    }
    static std::string parse(const Setting& setting, std::string_view text,
                             std::optional<T>& value) {
        if (text.empty()) {
            value.reset();
            return {};
        }
        T taken{};
        std::string why = SettingCodec<T>::parse(setting, text, taken);
        if (why.empty()) {
            value = std::move(taken);
        }
        return why;
    }
};

// Binds the declaration to the field `access` reaches in a run's choices (a lambda taking
// `auto&`, so that it reaches it in const choices too), through `Codec`.
template <typename Codec, typename Access>
Setting bindSettingWith(Setting setting, Access access) {
    const Setting declared = setting;
    setting.values = [declared, access](const RunChoices& choices) {
        return Codec::format(declared, access(choices));
    };
    setting.take = [declared, access](RunChoices& choices, std::string_view text) {
        return Codec::parse(declared, text, access(choices));
    };
    return setting;
}

template <typename Access>
Setting bindSetting(Setting setting, Access access) {
    using Field = std::remove_cvref_t<decltype(access(std::declval<RunChoices&>()))>;
    return bindSettingWith<SettingCodec<Field>>(std::move(setting), access);
}

}  // namespace pyrelume

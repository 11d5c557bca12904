#pragma once

#include <string>
#include <string_view>

namespace pyrelume::fuzz {

// One input of the settings-file fuzzer: its first three lines name a section, a key and a
// value to write; everything after them is the file.
struct SettingsInput {
    std::string section;
    std::string key;
    std::string value;
    std::string file;
};

inline SettingsInput parseSettingsInput(std::string_view bytes) {
    SettingsInput input;
    for (std::string* line : {&input.section, &input.key, &input.value}) {
        const std::size_t end = bytes.find('\n');
        *line = bytes.substr(0, end);
        bytes = end == std::string_view::npos ? std::string_view() : bytes.substr(end + 1);
    }
    input.file = bytes;
    return input;
}

inline std::string settingsInputBytes(const SettingsInput& input) {
    return input.section + "\n" + input.key + "\n" + input.value + "\n" + input.file;
}

}  // namespace pyrelume::fuzz

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "scratch_folder.h"
#include "settings_input.h"
#include "shell/settings_file.h"

namespace {

using pyrelume::fuzz::SettingsInput;

bool trimmed(std::string_view text) {
    constexpr std::string_view kBlank = " \t\r";
    return text.empty() ||
           (kBlank.find(text.front()) == kBlank.npos && kBlank.find(text.back()) == kBlank.npos);
}

// A section, key and value that a person could write by hand and expect to read back
// unchanged: no line breaks, no surrounding blanks, no bracket or equals sign where the file
// form gives them a meaning, no quotes around the value, no longer than a read returns.
bool readsBackUnchanged(const SettingsInput& input) {
    const auto plainName = [](std::string_view name, std::string_view forbidden) {
        return !name.empty() && trimmed(name) && name.find_first_of(forbidden) == name.npos;
    };
    const std::string_view value = input.value;
    const bool quoted = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                        value.back() == value.front();
    return plainName(input.section, "\n]") && plainName(input.key, "\n=") &&
           input.key.front() != '[' && trimmed(value) && !quoted &&
           value.size() <= pyrelume::SettingsFile::kMaxValueLength;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const SettingsInput input =
        pyrelume::fuzz::parseSettingsInput({reinterpret_cast<const char*>(data), size});
    const auto* file = reinterpret_cast<const std::uint8_t*>(input.file.data());

    const pyrelume::SettingsFile settings(
        pyrelume::fuzz::writeScratchFile("pyrelume.ini", file, input.file.size()));
    settings.readString(input.section, input.key, "");
    settings.readBool(input.section, input.key, false);

    // A write must leave the value where the next read finds it.
    pyrelume::SettingsFile copy(
        pyrelume::fuzz::writeScratchFile("copy.ini", file, input.file.size()));
    copy.writeString(input.section, input.key, input.value);
    constexpr const char* kMissing = "\x01missing";
    if (readsBackUnchanged(input) &&
        copy.readString(input.section, input.key, kMissing) != input.value) {
        __builtin_trap();
    }
    return 0;
}

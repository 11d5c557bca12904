#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace pyrelume {

// The program's INI file: "[Section]" lines open sections, "key=value" lines
// follow. Every access opens the file anew, so a value written is read back
// at once and other copies of the program see it. Section and key names are
// matched without regard to letter case. A missing file, section or key is
// not an error: the reader gets its default.
class SettingsFile {
public:
    // Text values read back are cut to this many characters.
    static constexpr std::size_t kMaxValueLength = 2047;

    explicit SettingsFile(std::filesystem::path path) : path_(std::move(path)) {}

    const std::filesystem::path& path() const { return path_; }

    std::string readString(std::string_view section, std::string_view key,
                           const std::string& fallback) const;
    // Decimal, or hexadecimal after "0x" or "$"; anything else gives the fallback.
    std::int32_t readInteger(std::string_view section, std::string_view key,
                             std::int32_t fallback) const;
    // An integer, true when not 0.
    bool readBool(std::string_view section, std::string_view key, bool fallback) const;

    // Replaces the key's value, adding the key, the section and the file as needed. The file
    // is rewritten through a temporary file and a rename, so it is never left half-written;
    // a file that already reads so is not touched.
    // Throws WriteError("Unable to write to " + path) when that fails.
    void writeString(std::string_view section, std::string_view key, std::string_view value);
    void writeInteger(std::string_view section, std::string_view key, std::int32_t value);
    void writeBool(std::string_view section, std::string_view key, bool value);

private:
    std::filesystem::path path_;
};

}  // namespace pyrelume

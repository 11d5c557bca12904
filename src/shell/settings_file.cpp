/*
 * Reads and rewrites an INI file line by line, holding nothing of it between calls. Reading and
 * writing classify lines with the same sectionOf and keyOf, so a key that one finds the other
 * finds too. A write builds the whole new text in memory, carrying the other lines over, and hands
 * it to writeFileAtomically only when it differs from what was read. Integers and booleans travel
 * as text through the string methods.
 */
#include "shell/settings_file.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include "image/atomic_file.h"
#include "image/errors.h"
#include "pipeline/number_text.h"

namespace pyrelume {
namespace {

// The "\r" counts as blank because files are read in binary, where a CRLF line keeps it after
// getline. The result points into text, which must outlive it.
std::string_view trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

bool sameName(std::string_view a, std::string_view b) {
    // The sizes are compared first, so std::equal cannot run past b. The casts matter because
    // tolower is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The section a "[name]" line opens, if it is one.
std::optional<std::string_view> sectionOf(std::string_view line) {
    line = trim(line);
    if (line.size() < 2 || line.front() != '[') {
        return std::nullopt;
    }
    // Text after the first "]" is ignored: "[View] x" opens "View".
    const auto close = line.find(']');
    if (close == std::string_view::npos) {
        return std::nullopt;
    }
    return trim(line.substr(1, close - 1));
}

// The key of a "key=value" line, if it is one.
std::optional<std::string_view> keyOf(std::string_view line) {
    const auto equals = line.find('=');
    // A header may hold an equals sign; "[a=b]" is a section, not a key.
    if (equals == std::string_view::npos || sectionOf(line)) {
        return std::nullopt;
    }
    return trim(line.substr(0, equals));
}

// Expects a line that keyOf accepted. It splits at the first equals sign, so "a=b=c" has the value
// "b=c".
std::string_view valueOf(std::string_view line) {
    std::string_view value = trim(line.substr(line.find('=') + 1));
    // A value in matching quotes is read without them.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        // Trimming came before this, so blanks inside the quotes survive.
        value = value.substr(1, value.size() - 2);
    }
    return value;
}

}  // namespace

std::string SettingsFile::readString(std::string_view section, std::string_view key,
                                     const std::string& fallback) const {
    // A missing file leaves the stream failed, the loop never runs and the fallback is returned.
    std::ifstream file(path_, std::ios::binary);
    bool inSection = false;
    for (std::string line; std::getline(file, line);) {
        if (const auto name = sectionOf(line)) {
            // A section that appears twice is searched both times, and the first matching key
            // wins.
            inSection = sameName(*name, section);
        } else if (inSection) {
            if (const auto lineKey = keyOf(line); lineKey && sameName(*lineKey, key)) {
                return std::string(valueOf(line).substr(0, kMaxValueLength));
            }
        }
    }
    return fallback;
}

std::int32_t SettingsFile::readInteger(std::string_view section, std::string_view key,
                                       std::int32_t fallback) const {
    return parseEditInteger(readString(section, key, "")).value_or(fallback);
}

bool SettingsFile::readBool(std::string_view section, std::string_view key, bool fallback) const {
    return readInteger(section, key, fallback ? 1 : 0) != 0;
}

void SettingsFile::writeString(std::string_view section, std::string_view key,
                               std::string_view value) {
    const std::string entry = std::string(key) + "=" + std::string(value) + "\n";
    std::ostringstream updated;
    bool inSection = false;
    bool written = false;
    // Where the section's last non-blank line ended, to add a missing key there.
    std::optional<std::size_t> sectionEnd;
    std::string original;
    try {
        std::ifstream file(path_, std::ios::binary);
        original.assign(std::istreambuf_iterator<char>(file), {});
    } catch (const std::ios_base::failure&) {  // the file buffer's own read error
        throw WriteError("Unable to write to " + path_.string());
    }
    std::istringstream lines(original);
    for (std::string line; std::getline(lines, line);) {
        if (const auto name = sectionOf(line)) {
            // Only the first matching key is replaced, the one readString returns; later
            // duplicates stay as they are.
            inSection = !written && sameName(*name, section);
        } else if (inSection && !written) {
            if (const auto lineKey = keyOf(line); lineKey && sameName(*lineKey, key)) {
                updated << entry;
                written = true;
                continue;
            }
        }
        // The last line gains a newline if it had none, so what is appended below starts on a line
        // of its own.
        updated << line << '\n';
        if (inSection && !trim(line).empty()) {
            // The header line counts too, so an empty section also gets a place. In "[A]", "x=1",
            // blank, "[B]" the offset for A is 8, and a new key lands before the blank line.
            sectionEnd = static_cast<std::size_t>(updated.tellp());
        }
    }
    std::string text = std::move(updated).str();
    if (!written && sectionEnd) {
        text.insert(*sectionEnd, entry);
    } else if (!written) {
        text += "[" + std::string(section) + "]\n" + entry;
    }
    // Controls write their value whenever they change or a script sets them; a file that
    // already says so is left as it is, which spares a flush to disk per control.
    if (text == original) {
        return;
    }
    try {
        writeFileAtomically(path_.string(),
                            {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    } catch (const WriteError&) {
        throw WriteError("Unable to write to " + path_.string());
    }
}

void SettingsFile::writeInteger(std::string_view section, std::string_view key,
                                std::int32_t value) {
    writeString(section, key, std::to_string(value));
}

void SettingsFile::writeBool(std::string_view section, std::string_view key, bool value) {
    writeString(section, key, value ? "1" : "0");
}

}  // namespace pyrelume

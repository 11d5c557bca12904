/*
 * Reads the numbers typed into edits, whole ones in decimal or hexadecimal and fractional ones in
 * plain decimal notation. Text that is not a number to its end, or is out of range, gives nothing
 * rather than a partial value.
 */
#include "pipeline/number_text.h"

#include <charconv>
#include <cmath>

namespace pyrelume {

// Skips leading spaces only: " 12" is 12, but "12 " is refused.
std::optional<std::int32_t> parseEditInteger(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size() && text[pos] == ' ') {
        ++pos;
    }
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    // The sign stands before the prefix, so "-$10" is -16.
    int base = 10;
    if (pos < text.size() && text[pos] == '$') {
        base = 16;
        ++pos;
    } else if (text.substr(pos, 2) == "0x" || text.substr(pos, 2) == "0X") {
        base = 16;
        pos += 2;
    }
    // Refuses a text with no digits, such as "", "-" or "$".
    if (pos == text.size()) {
        return std::nullopt;
    }
    // Hexadecimal may fill all 32 bits; a negative decimal reaches one further than a positive
    // one.
    const std::int64_t limit = base == 16 ? 0xFFFFFFFFLL : (negative ? 2147483648LL : 2147483647LL);
    std::int64_t value = 0;
    for (; pos < text.size(); ++pos) {
        const char c = text[pos];
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            return std::nullopt;
        }
        value = value * base + digit;
        // Checked after every digit, so the 64-bit value cannot overflow however long the text is.
        if (value > limit) {
            return std::nullopt;
        }
    }
    // The upper half of the 32-bit range stands for negative numbers: "$FFFFFFFF" becomes -1.
    if (base == 16 && value > 0x7FFFFFFFLL) {
        value -= 0x100000000LL;
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

std::optional<double> parseEditNumber(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return std::nullopt;
    }
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    // from_chars takes a minus but no plus, and would take "inf" and "1e5", which no one types
    // into these edits.
    const bool plus = text.front() == '+';
    const std::string_view digits = text.substr(plus || text.front() == '-' ? 1 : 0);
    // Just one sign was cut off, so the second one of "+-5" is refused here.
    if (digits.empty() || digits.find_first_not_of("0123456789.") != std::string_view::npos) {
        return std::nullopt;
    }
    double value = 0;
    const std::string_view number = plus ? digits : text;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value,
                                              std::chars_format::fixed);
    // Parsing must reach the end: "1.2.3" stops after "1.2" and is refused.
    if (error != std::errc() || end != number.data() + number.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

}  // namespace pyrelume

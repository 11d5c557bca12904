#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// Numbers read as a person types them into an edit, so that every front end and the settings
// file read the same text as the same number.

namespace pyrelume {

// The integer in an edit's text: optional leading spaces, an optional sign,
// then decimal digits, or hexadecimal ones after "$" or "0x". Anything else,
// an empty text or a value beyond 32 bits is not a number. Hexadecimal texts
// up to FFFFFFFF are taken as the 32-bit pattern they spell.
std::optional<std::int32_t> parseEditInteger(std::string_view text);

// A decimal number as a person types it: optional spaces around it, an optional sign, digits
// with an optional point and fraction. Anything else, an empty text or no finite value is not a
// number.
std::optional<double> parseEditNumber(std::string_view text);

}  // namespace pyrelume

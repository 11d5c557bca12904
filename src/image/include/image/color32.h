/*
 * Packs four 8-bit channels into one 32-bit pixel and takes them out again, all usable in constant
 * expressions.
 */
#pragma once

#include <cstdint>

namespace pyrelume {

// One pixel: alpha in bits 24-31, red 16-23, green 8-15, blue 0-7.
using Color32 = std::uint32_t;

constexpr Color32 color32(std::uint8_t alpha, std::uint8_t red, std::uint8_t green,
                          std::uint8_t blue) {
    // Each byte is widened first, as shifting a promoted alpha of 255 by 24 would not fit int;
    // 255, 1, 2, 3 gives 0xFF010203.
    return (Color32{alpha} << 24) | (Color32{red} << 16) | (Color32{green} << 8) | Color32{blue};
}

constexpr std::uint8_t alphaOf(Color32 c) {
    return static_cast<std::uint8_t>(c >> 24);
}
constexpr std::uint8_t redOf(Color32 c) {
    // The cast keeps the low 8 bits, which drops the alpha above them.
    return static_cast<std::uint8_t>(c >> 16);
}
constexpr std::uint8_t greenOf(Color32 c) {
    return static_cast<std::uint8_t>(c >> 8);
}
constexpr std::uint8_t blueOf(Color32 c) {
    return static_cast<std::uint8_t>(c);
}

constexpr Color32 withAlpha(Color32 c, std::uint8_t alpha) {
    return (c & 0x00FFFFFFu) | (Color32{alpha} << 24);
}

constexpr Color32 kOpaqueBlack = 0xFF000000u;

}  // namespace pyrelume

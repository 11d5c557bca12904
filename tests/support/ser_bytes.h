#pragma once

#include <cstdint>
#include <vector>

namespace pyrelume::fixtures {

// The 178 bytes of a SER video's header with the facts its size depends on.
inline std::vector<std::uint8_t> serHeader(std::uint32_t colour, std::uint32_t width,
                                           std::uint32_t height, std::uint32_t depth,
                                           std::uint32_t frames) {
    std::vector<std::uint8_t> header(178, 0);
    const auto put = [&](std::size_t at, std::uint32_t value) {
        for (std::size_t i = 0; i < 4; ++i) {
            header[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
        }
    };
    put(18, colour);
    put(26, width);
    put(30, height);
    put(34, depth);
    put(38, frames);
    return header;
}

}  // namespace pyrelume::fixtures

#pragma once

#include <cstddef>
#include <cstdint>

namespace pyrelume {

// Each of the `count` bytes of a row less the byte `stride` before it, modulo 256: PNG's SUB
// filter, and TIFF's horizontal predictor on 8-bit samples. It runs from the right end, so
// every byte still sees its unchanged left neighbour.
inline void subtractLeftBytes(std::uint8_t* row, std::size_t count, std::size_t stride) {
    for (std::size_t i = count; i-- > stride;) {
        row[i] = static_cast<std::uint8_t>(row[i] - row[i - stride]);
    }
}

}  // namespace pyrelume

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

// The inverse: each sample plus the one `stride` before it once that has been restored, modulo
// the sample's range. A running sum per channel is kept in a register rather than read back
// from the byte just written, which would wait on the store every time.
template <typename Sample>
void addLeftSamples(Sample* row, std::size_t count, std::size_t stride) {
    for (std::size_t c = 0; c < stride && c < count; ++c) {
        Sample sum = row[c];
        for (std::size_t i = c + stride; i < count; i += stride) {
            sum = static_cast<Sample>(sum + row[i]);
            row[i] = sum;
        }
    }
}

}  // namespace pyrelume

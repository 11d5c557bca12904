#pragma once

#include <array>
#include <cstdint>

#include "image/bitmap32.h"

namespace pyrelume {

// Every tone and colouring rule of this library depends on one byte of a pixel only, so each
// is worked out once for the 256 possible bytes and then applied in a single pass; the rule's
// own arithmetic (rounding, clamping, integer division) stays in the code that fills the table.
template <typename Entry>
using LookupTable = std::array<Entry, 256>;

template <typename Entry, typename Rule>
LookupTable<Entry> makeLookupTable(Rule rule) {
    LookupTable<Entry> table;
    for (int value = 0; value < 256; ++value) {
        table[value] = rule(value);
    }
    return table;
}

// A new bitmap of the source's size whose every pixel is the entry chosen by the source
// pixel's blue byte.
Bitmap32 mapBlueBytes(const Bitmap32& source, const LookupTable<Color32>& table);

// Each of the three colour bytes of every pixel through the table; alpha becomes 0.
void mapColourBytes(Bitmap32& bitmap, const LookupTable<std::uint8_t>& table);

}  // namespace pyrelume

/*
 * Applies ready-filled 256-entry tables to whole bitmaps, one lookup per byte: one function fills
 * a new bitmap from blue bytes, the other rewrites three colour bytes in place.
 */
#include "lookup_table.h"

namespace pyrelume {

Bitmap32 mapBlueBytes(const Bitmap32& source, const LookupTable<Color32>& table) {
    Bitmap32 result(source.width(), source.height());
    const auto in = source.pixels();
    const auto out = result.pixels();
    for (std::size_t i = 0; i < in.size(); ++i) {
        out[i] = table[blueOf(in[i])];
    }
    return result;
}

void mapColourBytes(Bitmap32& bitmap, const LookupTable<std::uint8_t>& table) {
    for (Color32& pixel : bitmap.pixels()) {
        pixel = color32(0, table[redOf(pixel)], table[greenOf(pixel)], table[blueOf(pixel)]);
    }
}

}  // namespace pyrelume

/*
 * Turns a strip picture into a list of colours and colours 8-bit bitmaps through it. The strip's
 * left column becomes the entries, top row first; colouring works out the chosen entry once for
 * each gray value, then maps the blue bytes through that table.
 */
#include "colour/palette.h"

#include <array>
#include <cstdint>
#include <stdexcept>

#include "image/bmp_reader.h"
#include "image/errors.h"
#include "lookup_table.h"

namespace pyrelume {

std::string paletteFileName(PaletteStrip strip) {
    static const std::array<const char*, kPaletteStripCount> kNames = {"HalphaPaletteBright.bmp",
                                                                       "HalphaPaletteDark.bmp",
                                                                       "HalphaPaletteInvBG.bmp",
                                                                       "User1.bmp",
                                                                       "User2.bmp",
                                                                       "User3.bmp"};
    // The names stand in enum order, so both must change together; at() throws std::out_of_range
    // for a value outside the enum.
    return kNames.at(static_cast<std::size_t>(strip));
}

std::vector<Color32> readPaletteStrip(const std::string& path) {
    const Bitmap32 strip = decodeBmp(path);
    if (strip.height() == 0) {
        throw DecodeError("the palette strip " + path + " has no rows");
    }
    if (strip.width() == 0) {
        throw DecodeError("the palette strip " + path + " has no columns");
    }
    std::vector<Color32> entries;
    entries.reserve(static_cast<std::size_t>(strip.height()));
    for (int y = 0; y < strip.height(); ++y) {
        entries.push_back(strip.pixel(0, y));
    }
    return entries;
}

Bitmap32 colourThroughPalette(const Bitmap32& source, const std::vector<Color32>& palette,
                              PaletteDirection direction) {
    if (palette.empty()) {
        throw std::invalid_argument("a palette needs at least one entry");
    }
    // 64 bits: a strip may be taller than 2^31 / 255 rows.
    const std::int64_t last = static_cast<std::int64_t>(palette.size()) - 1;
    const auto table = makeLookupTable<Color32>([&](int gray) {
        // Multiplying before dividing keeps the precision. With 4 entries and gray 128, 3 * 128 /
        // 255 is 1, so Negative takes entry 1 and Colorize entry 2; gray 255 gives exactly the
        // last index.
        const std::int64_t step = last * gray / 255;
        return palette[direction == PaletteDirection::Colorize ? last - step : step];
    });
    return mapBlueBytes(source, table);
}

}  // namespace pyrelume

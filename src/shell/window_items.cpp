/*
 * Maps item indices to enum values: an unlisted intensity index falls back to Bright, while a
 * palette or format index out of range yields no value.
 */
#include "shell/window_items.h"

namespace pyrelume {

Intensity intensityOfItem(int itemIndex) {
    switch (itemIndex) {
        case 0:
            return Intensity::Standard;
        case 2:
            return Intensity::Extreme;
        default:
            return Intensity::Bright;
    }
}

std::optional<PaletteStrip> paletteOfItem(int itemIndex) {
    if (itemIndex < 0 || itemIndex >= kPaletteStripCount) {
        return std::nullopt;
    }
    return static_cast<PaletteStrip>(itemIndex);
}

std::optional<SaveFormat> saveFormatOfItem(int itemIndex) {
    // Bmp's value is the upper bound, so a format numbered above it is refused.
    if (itemIndex < 0 || itemIndex > static_cast<int>(SaveFormat::Bmp)) {
        return std::nullopt;
    }
    return static_cast<SaveFormat>(itemIndex);
}

}  // namespace pyrelume

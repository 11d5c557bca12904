#pragma once

#include <optional>

#include "colour/palette.h"
#include "colour/save_result.h"
#include "intake/recombine.h"

// What the items of the window's radio groups stand for. Only the window numbers its choices;
// everything below it takes the typed value.

namespace pyrelume {

// "Intensity": Standard for item 0, Extreme for 2, Bright for any other (NONE included: its
// load never recombines).
Intensity intensityOfItem(int itemIndex);
inline constexpr int kNoneIntensityItem = 3;

// "Palettes": the strip of items 0 to 5; nothing for any other index (-1 is no item selected).
std::optional<PaletteStrip> paletteOfItem(int itemIndex);

// "Save as ...": JPG & PNG, JPG, PNG, BMP for items 0 to 3; nothing for any other index.
std::optional<SaveFormat> saveFormatOfItem(int itemIndex);

}  // namespace pyrelume

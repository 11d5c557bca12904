/*
 * Changes tone through lookup tables that mapColourBytes applies to the bitmap. The gamma curve
 * depends on its argument alone, while the stretch must first scan the pixels, because its line
 * runs between the means of the ten darkest and ten brightest luminances.
 */
#include "colour/tone.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numeric>
#include <stdexcept>
#include <utility>

#include "image/checked.h"
#include "lookup_table.h"

namespace pyrelume {

namespace {

using ExtremeList = std::array<std::uint8_t, 10>;

// Puts value in place of the last entry, then lets it sink toward the front while it beats
// its neighbour: the list stays ordered so that its front holds the most extreme value.
template <typename Beats>
void insertExtreme(ExtremeList& list, std::uint8_t value, Beats beats) {
    // A tie does not beat the last entry, so an equal value leaves the list unchanged.
    if (!beats(value, list[9])) {
        return;
    }
    list[9] = value;
    for (int j = 8; j >= 0 && beats(list[j + 1], list[j]); --j) {
        std::swap(list[j], list[j + 1]);
    }
}

double mean(const ExtremeList& list) {
    return std::accumulate(list.begin(), list.end(), 0) / 10.0;
}

}  // namespace

void adjustGamma(Bitmap32& bitmap, float gamma) {
    if (!(gamma > 0.0f && std::isfinite(gamma))) {
        throw std::invalid_argument("gamma must be a positive number");
    }
    // Gamma 2 gives exponent 0.5: level 64 becomes about 127.7 and is stored as 128.
    const double exponent = 1.0 / static_cast<double>(gamma);
    mapColourBytes(
        bitmap, makeLookupTable<std::uint8_t>([exponent](int c) {
            return static_cast<std::uint8_t>(std::nearbyint(255.0 * std::pow(c / 255.0, exponent)));
        }));
}

StretchOutcome stretchImage(Bitmap32& bitmap) {
    ExtremeList dark;
    ExtremeList bright;
    // Seeds that lose to other values; with fewer than ten pixels some remain and count in the
    // means.
    dark.fill(255);
    bright.fill(0);
    for (const Color32 pixel : bitmap.pixels()) {
        const auto luminance =
            static_cast<std::uint8_t>((redOf(pixel) + greenOf(pixel) + blueOf(pixel)) / 3);
        insertExtreme(dark, luminance, std::less<>());
        insertExtreme(bright, luminance, std::greater<>());
    }
    const double darkMean = mean(dark);
    const double brightMean = mean(bright);
    if (std::abs(darkMean - 0) < 0.001 && std::abs(brightMean - 255) < 0.001) {
        return StretchOutcome::AlreadyStretched;
    }
    mapColourBytes(
        bitmap, makeLookupTable<std::uint8_t>([&](int c) {
            // Equal means, as in a flat image, would divide by zero below, so levels stay
            // unchanged.
            if (!(darkMean < brightMean)) {
                return static_cast<std::uint8_t>(c);
            }
            // With means 20 and 220, level 60 maps to 40 / 200 * 255 = 51, and level 10 falls
            // below 0 and is clamped.
            const double stretched = (c - darkMean) / (brightMean - darkMean) * 255;
            return static_cast<std::uint8_t>(std::clamp(roundToInt32(stretched), 0, 255));
        }));
    return StretchOutcome::Stretched;
}

}  // namespace pyrelume

/*
 * Checks 16-bit colouring through a strip in two ways: against the 8-bit colouring at the levels
 * both can express, and against a black-to-white strip whose result is known between entries.
 * One-row ramps supply the input, so the column gives the expected level.
 */
#include "colour/palette16.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

namespace pyrelume {
namespace {

// The product must stay within 65535: 256 steps of 257 end exactly there, 4096 steps of 16 at
// 65520.
Image16 ramp(int width, int step) {
    Image16 image(width, 1, 1);
    for (int x = 0; x < width; ++x) {
        image.samples()[static_cast<std::size_t>(x)] = static_cast<std::uint16_t>(x * step);
    }
    return image;
}

TEST(Palette16, AtThe8BitLevelsOfA256EntryStripIsThe8BitColouring) {
    std::vector<Color32> strip;
    for (int i = 0; i < 256; ++i) {
        strip.push_back(color32(255, static_cast<std::uint8_t>(i),
                                static_cast<std::uint8_t>(255 - i),
                                static_cast<std::uint8_t>(i * 7)));
    }
    Bitmap32 gray(256, 1);
    for (int k = 0; k < 256; ++k) {
        const auto level = static_cast<std::uint8_t>(k);
        gray.setPixel(k, 0, color32(0, level, level, level));
    }
    for (const PaletteDirection direction :
         {PaletteDirection::Colorize, PaletteDirection::Negative}) {
        const Bitmap32 eight = colourThroughPalette(gray, strip, direction);
        // Times 257 turns a byte into its 16-bit equal (255 becomes 65535), so each sample falls
        // exactly on an entry and nothing is interpolated.
        const Image16 sixteen = colourThroughPalette16(ramp(256, 257), strip, direction);
        ASSERT_EQ(sixteen.channels(), 3);
        for (int k = 0; k < 256; ++k) {
            const Color32 expected = eight.pixel(k, 0);
            EXPECT_EQ(sixteen.sample(k, 0, 0), redOf(expected) * 257) << k;
            EXPECT_EQ(sixteen.sample(k, 0, 1), greenOf(expected) * 257) << k;
            EXPECT_EQ(sixteen.sample(k, 0, 2), blueOf(expected) * 257) << k;
        }
    }
}

TEST(Palette16, InterpolatesBetweenEntriesSoA12BitRampKeepsItsLevels) {
    // Two entries: white at the top, black at the bottom.
    const std::vector<Color32> strip{color32(255, 255, 255, 255), color32(255, 0, 0, 0)};
    const Image16 coloured =
        colourThroughPalette16(ramp(4096, 16), strip, PaletteDirection::Colorize);
    std::set<std::uint16_t> levels;
    for (int x = 0; x < 4096; ++x) {
        levels.insert(coloured.sample(x, 0, 1));
        // Colorize takes level 0 to the last entry, black, so this strip returns its input, give
        // or take one for rounding.
        EXPECT_NEAR(coloured.sample(x, 0, 1), x * 16, 1) << x;
    }
    // Picking the nearest of the two entries would leave two levels.
    EXPECT_EQ(levels.size(), 4096u);
    // The blue sample of a colour picture is its gray level.
    Image16 colour(1, 1, 3);
    colour.samples()[2] = 65535;
    // Negative takes the top level to the last entry, black. Level 0 would give white, 65535.
    EXPECT_EQ(colourThroughPalette16(colour, strip, PaletteDirection::Negative).sample(0, 0), 0);
}

TEST(Palette16, RefusesAnEmptyStrip) {
    EXPECT_THROW(colourThroughPalette16(ramp(2, 1), {}, PaletteDirection::Colorize),
                 std::invalid_argument);
}

}  // namespace
}  // namespace pyrelume

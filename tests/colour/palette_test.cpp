/*
 * Follows palette strips from their file names through reading to the colouring of images. The
 * lookup tests use palettes whose entries all differ, so the chosen row can be found again from
 * the output colour. The reading tests write small BMP files to temporary folders, some of them
 * damaged, and check the entries or the error that comes back.
 */
#include "colour/palette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "fixture_files.h"
#include "image/bmp_writer.h"
#include "image/errors.h"
#include "test_images.h"

namespace pyrelume {
namespace {

using fixtures::grey;

TEST(PaletteFileName, NamesTheFileOfEachStrip) {
    const std::string names[] = {"HalphaPaletteBright.bmp",
                                 "HalphaPaletteDark.bmp",
                                 "HalphaPaletteInvBG.bmp",
                                 "User1.bmp",
                                 "User2.bmp",
                                 "User3.bmp"};
    // The strip number doubles as the index into names, so the enumerators must keep this order.
    for (int strip = 0; strip < kPaletteStripCount; ++strip) {
        EXPECT_EQ(paletteFileName(static_cast<PaletteStrip>(strip)), names[strip]);
    }
}

// H entries, all different (beyond row 255 too) and with varied alpha, so a wrong row or a lost
// alpha shows.
std::vector<Color32> numberedPalette(int height) {
    std::vector<Color32> palette;
    for (int i = 0; i < height; ++i) {
        const auto low = static_cast<std::uint8_t>(i);
        // Red carries the high byte of the index, which keeps entries 256 apart distinct: entry 1
        // has red 0 and entry 257 has red 1, with the other bytes equal.
        palette.push_back(color32(static_cast<std::uint8_t>(255 - low),
                                  static_cast<std::uint8_t>(i >> 8), low,
                                  static_cast<std::uint8_t>(3 * low)));
    }
    return palette;
}

// The palette entry each gray value of a one-row image of all 256 grays takes.
std::vector<int> chosenRows(int height, PaletteDirection direction) {
    Bitmap32 grays(256, 1);
    for (int g = 0; g < 256; ++g) {
        grays.setPixel(g, 0, grey(static_cast<std::uint8_t>(g), 255));
    }
    const std::vector<Color32> palette = numberedPalette(height);
    const Bitmap32 coloured = colourThroughPalette(grays, palette, direction);
    std::vector<int> rows;
    for (int g = 0; g < 256; ++g) {
        // Searching by colour gives the row back because no two entries are equal. A colour that
        // matches none, for example through a changed alpha, becomes -1 and fails the comparison.
        const auto found = std::find(palette.begin(), palette.end(), coloured.pixel(g, 0));
        rows.push_back(found == palette.end() ? -1 : static_cast<int>(found - palette.begin()));
    }
    return rows;
}

// The row is the expected index into the palette, counted from the top.
struct LookupCase {
    int height;
    PaletteDirection direction;
    int gray;
    int row;
};

TEST(ColourThroughPalette, ChoosesTheRowOfEachGrayValue) {
    using enum PaletteDirection;
    // The Negative rows equal gray * (height - 1) / 255 rounded down, and Colorize counts the same
    // distance from the bottom. For gray 128 in 100 rows that is 49.69, so 49, and 99 - 49 = 50.
    // Rounding down is why gray 254 still shares a row with gray 0 in a strip of two.
    const LookupCase cases[] = {
        {2, Colorize, 0, 1},      {2, Colorize, 254, 1},  {2, Colorize, 255, 0},
        {2, Negative, 0, 0},      {2, Negative, 254, 0},  {2, Negative, 255, 1},
        {100, Colorize, 128, 50}, {100, Colorize, 0, 99}, {100, Colorize, 255, 0},
        {100, Negative, 128, 49}, {100, Negative, 0, 0},  {100, Negative, 255, 99},
        {1, Colorize, 0, 0},      {1, Colorize, 255, 0},  {1, Negative, 128, 0},
        {300, Colorize, 1, 298},  {300, Negative, 1, 1},  {300, Negative, 255, 299},
    };
    for (const LookupCase& c : cases) {
        EXPECT_EQ(chosenRows(c.height, c.direction)[c.gray], c.row)
            << c.height << " rows, " << (c.direction == Colorize ? "colorize" : "negative")
            << ", gray " << c.gray;
    }
}

// With 256 rows the scale is 255 / 255, so nothing is rounded or shared, and the two directions
// mirror each other.
TEST(ColourThroughPalette, ReadsAStripOf256RowsOneRowPerGrayValue) {
    const std::vector<int> colorized = chosenRows(256, PaletteDirection::Colorize);
    const std::vector<int> negative = chosenRows(256, PaletteDirection::Negative);
    for (int g = 0; g < 256; ++g) {
        EXPECT_EQ(colorized[g], 255 - g) << g;
        EXPECT_EQ(negative[g], g) << g;
    }
}

TEST(ColourThroughPalette, TakesTheGrayValueFromTheBlueByteAndKeepsTheSize) {
    // A coloured image, coloured again: red, green and the source's alpha play no part.
    Bitmap32 source(3, 2);
    const std::uint8_t blues[] = {0, 10, 128, 200, 254, 255};
    for (int i = 0; i < 6; ++i) {
        // The other bytes differ from blue in most pixels, so reading the wrong one picks other
        // rows: blue 200 comes with alpha 160, red 55 and green 100.
        source.pixels()[i] = color32(static_cast<std::uint8_t>(i * 40), 255 - blues[i],
                                     static_cast<std::uint8_t>(blues[i] / 2), blues[i]);
    }
    const std::vector<Color32> palette = numberedPalette(256);
    for (const PaletteDirection direction :
         {PaletteDirection::Colorize, PaletteDirection::Negative}) {
        Bitmap32 expected(3, 2);
        for (int i = 0; i < 6; ++i) {
            // The whole entry is expected, alpha included, not the source's alpha.
            expected.pixels()[i] =
                palette[direction == PaletteDirection::Colorize ? 255 - blues[i] : blues[i]];
        }
        EXPECT_TRUE(
            fixtures::sameImage(colourThroughPalette(source, palette, direction), expected));
    }
}

TEST(ColourThroughPalette, HandlesEmptyImagesAndRefusesAnEmptyPalette) {
    // An image without rows is no error and keeps its width, unlike a palette without entries.
    const Bitmap32 coloured =
        colourThroughPalette(Bitmap32(4, 0), numberedPalette(2), PaletteDirection::Colorize);
    EXPECT_EQ(coloured.width(), 4);
    EXPECT_EQ(coloured.height(), 0);
    EXPECT_THROW(colourThroughPalette(Bitmap32(1, 1), {}, PaletteDirection::Negative),
                 std::invalid_argument);
}

TEST(ReadPaletteStrip, ReadsTheLeftColumnFromTheTopWithItsAlpha) {
    fixtures::TempFolder folder;
    Bitmap32 strip(3, 4);
    for (int y = 0; y < 4; ++y) {
        const auto level = static_cast<std::uint8_t>(10 * y);
        // The left column is the strip itself. Its alpha falls from 255 to 225, so a reader that
        // forces opaque pixels is noticed; the two columns beside it hold other colours that must
        // not turn up.
        strip.setPixel(0, y, color32(static_cast<std::uint8_t>(255 - level), level, 100, 200));
        strip.setPixel(1, y, color32(255, 1, 2, 3));
        strip.setPixel(2, y, color32(255, 4, 5, level));
    }
    const std::string path = (folder / "User1.bmp").string();
    fixtures::writeBytes(path, encodeBmp(strip));
    // BMP files commonly store the bottom row first, so the order here shows that entry 0 is the
    // top row of the picture.
    EXPECT_EQ(readPaletteStrip(path),
              (std::vector<Color32>{color32(255, 0, 100, 200), color32(245, 10, 100, 200),
                                    color32(235, 20, 100, 200), color32(225, 30, 100, 200)}));
}

TEST(ReadPaletteStrip, RefusesAStripWithoutRows) {
    fixtures::TempFolder folder;
    const std::string path = (folder / "User2.bmp").string();
    std::vector<std::uint8_t> bytes = encodeBmp(Bitmap32(5, 1));
    // The height sits at byte 22: 14 bytes of file header, then the info header's own size and the
    // width, four bytes each.
    std::fill_n(bytes.begin() + 22, 4, 0);  // the header's height
    fixtures::writeBytes(path, bytes);
    EXPECT_THROW(readPaletteStrip(path), DecodeError);
}

TEST(ReadPaletteStrip, PassesOnTheErrorForAFileThatIsNoStrip) {
    fixtures::TempFolder folder;
    // Any standard exception will do here, since the test does not fix which type a missing or
    // broken file raises.
    EXPECT_THROW(readPaletteStrip((folder / "missing.bmp").string()), std::exception);
    const std::string path = (folder / "User3.bmp").string();
    // Has the BMP signature but ends before a full header.
    fixtures::writeBytes(path, {'B', 'M', 0, 1});
    EXPECT_THROW(readPaletteStrip(path), std::exception);
}

}  // namespace
}  // namespace pyrelume

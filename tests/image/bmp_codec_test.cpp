/*
 * Checks the BMP reader against hand-built files and the writer against exact bytes, then runs one
 * into the other. For reading, each case pairs a file description with the picture it must give;
 * the description is turned into bytes, written to a temporary folder and decoded from there.
 * Expected pictures list the top row first, while most stored rows start at the bottom, so the two
 * orders have to be kept apart when a case is added. Pixel bytes are built by small helpers that
 * fix the channel order and pad the rows.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bmp_fixture.h"
#include "codec_fixtures.h"
#include "fixture_files.h"
#include "image/bmp_reader.h"
#include "image/bmp_writer.h"
#include "test_images.h"

namespace pyrelume {
namespace {

using Bytes = std::vector<std::uint8_t>;
using fixtures::BmpFixture;

// Takes the pixels row by row from the top. The copy has no bounds check, so the list must not
// hold more than width * height pixels.
Bitmap32 picture(int width, int height, const std::vector<Color32>& pixels) {
    Bitmap32 image(width, height);
    std::copy(pixels.begin(), pixels.end(), image.pixels().begin());
    return image;
}

// Six distinct opaque colours, 3 x 2, so that 24-bit rows need padding.
const Bitmap32 kColours = picture(3, 2,
                                  {color32(255, 0x10, 0x20, 0x30), color32(255, 0x40, 0x50, 0x60),
                                   color32(255, 0x70, 0x80, 0x90), color32(255, 0xA0, 0xB0, 0xC0),
                                   color32(255, 0xD0, 0xE0, 0xF0), color32(255, 0x0A, 0x0B, 0x0C)});

// Works on its own copy, so kColours stays opaque for the other cases. Alphas go to pixels in row
// order from the top, and there must not be more of them than pixels.
Bitmap32 withAlphas(Bitmap32 image, const std::vector<std::uint8_t>& alphas) {
    for (std::size_t i = 0; i < alphas.size(); ++i) {
        image.pixels()[i] = withAlpha(image.pixels()[i], alphas[i]);
    }
    return image;
}

// The rows of `image` as a BMP stores them, each pixel's bytes given by `bytesOf`.
Bytes storedRows(const Bitmap32& image, bool topDown,
                 const std::function<Bytes(Color32)>& bytesOf) {
    std::vector<Bytes> rows;
    for (int i = 0; i < image.height(); ++i) {
        Bytes row;
        for (int x = 0; x < image.width(); ++x) {
            // Bottom-up files store the last row first: with height 2, i = 0 reads y = 1 and i = 1
            // reads y = 0.
            const Bytes pixel = bytesOf(image.pixel(x, topDown ? i : image.height() - 1 - i));
            row.insert(row.end(), pixel.begin(), pixel.end());
        }
        rows.push_back(row);
    }
    // Rows are padded to a multiple of 4 bytes, so three 24-bit pixels take 9 bytes and become 12.
    return fixtures::paddedRows(rows);
}

Bytes bgr(Color32 c) {
    return {blueOf(c), greenOf(c), redOf(c)};
}
Bytes bgra(Color32 c) {
    return {blueOf(c), greenOf(c), redOf(c), alphaOf(c)};
}
Bytes rgba(Color32 c) {
    return {redOf(c), greenOf(c), blueOf(c), alphaOf(c)};
}
// Low byte first, as BMP stores its numbers.
Bytes le32(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
}
// 10 bits a colour, each byte widened by two low bits that the reader must drop.
Bytes tenBits(Color32 c) {
    // Red starts at bit 20, green at 10 and blue at 0, and each byte sits two bits above the start
    // of its field. Red 0x10 is stored as 0x41, which is 0x10 * 4 + 1, and must come back as 0x10.
    // The low bits differ by channel: 1, 2 and 3.
    return le32((std::uint32_t{redOf(c)} << 22) | (1u << 20) | (std::uint32_t{greenOf(c)} << 12) |
                (2u << 10) | (std::uint32_t{blueOf(c)} << 2) | 3u);
}

// The name becomes part of the test's name, so it must be unique among all the cases and use only
// letters, digits and underscores.
struct ReadCase {
    std::string name;
    BmpFixture bmp;
    Bitmap32 expected;
};

// GoogleTest finds this by argument type and uses it to print the parameter; otherwise it would
// dump the struct's bytes.
void PrintTo(const ReadCase& c, std::ostream* out) {
    *out << c.name;
}

// Leaves width and height at the defaults of BmpFixture, which the cases here rely on being 3 x 2.
// A case of another size or direction sets them afterwards.
BmpFixture fixture(std::uint32_t headerSize, std::uint16_t bitCount, Bytes pixels,
                   std::uint32_t compression = 0, std::vector<std::uint32_t> masks = {}) {
    BmpFixture bmp;
    bmp.headerSize = headerSize;
    bmp.bitCount = bitCount;
    bmp.pixels = std::move(pixels);
    bmp.compression = compression;
    bmp.masks = std::move(masks);
    return bmp;
}

// The compression value that tells a reader to find the channels through masks.
constexpr std::uint32_t kBitFields = 3;
// Red, green, blue, alpha. As little-endian numbers these match the byte order that bgra() writes.
const std::vector<std::uint32_t> kStandardMasks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};

std::vector<ReadCase> colourCases() {
    // Mixes 0, 0xFF and values between, so a reader that treats alpha as on or off fails.
    const Bitmap32 translucent = withAlphas(kColours, {0x80, 0, 0xFF, 1, 0x7F, 0x40});
    const Bitmap32 clear = withAlphas(kColours, {0, 0, 0, 0, 0, 0});
    const Bytes bottomUp24 = storedRows(kColours, false, bgr);
    Bytes unpaddedLastRow = bottomUp24;
    // Cuts the three padding bytes of the row stored last, from 24 bytes to 21. The pixels are
    // complete, so the file must still decode.
    unpaddedLastRow.resize(unpaddedLastRow.size() - 3);

    BmpFixture topDown = fixture(40, 24, storedRows(kColours, true, bgr));
    // A negative height marks the top row as stored first, so it has to go with rows built with
    // topDown true.
    topDown.height = -2;
    // Top bytes hold junk that must not become alpha without an alpha mask.
    const Bitmap32 junkAlpha = withAlphas(kColours, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC});
    // The alpha cases follow one rule. With an alpha mask in a 32-bit file, alpha is kept as
    // stored, even if it is zero throughout. With a 40-byte header and no masks, the fourth byte
    // counts as alpha unless it is zero in every pixel, which then means opaque. A 52-byte header
    // has room for three masks, 40 + 3 * 4, and 56 bytes is the first size that holds the alpha
    // mask. A 108-byte header with a zero alpha mask gives opaque pixels whatever the fourth byte
    // holds.
    return {
        {"Rgb24BottomUp", fixture(40, 24, bottomUp24), kColours},
        {"Rgb24TopDown", topDown, kColours},
        {"Rgb24OS2Core", fixture(12, 24, bottomUp24), kColours},
        {"Rgb24Header124", fixture(124, 24, bottomUp24), kColours},
        {"Rgb24LastRowWithoutPadding", fixture(40, 24, unpaddedLastRow), kColours},
        {"Bgra32Header40KeepsAlpha", fixture(40, 32, storedRows(translucent, false, bgra)),
         translucent},
        {"Bgra32Header40AllZeroAlphaIsOpaque", fixture(40, 32, storedRows(clear, false, bgra)),
         kColours},
        {"BitFields32Header52AllZeroAlphaIsOpaque",
         fixture(52, 32, storedRows(clear, false, bgra), kBitFields, kStandardMasks), kColours},
        {"AlphaMaskHeader56KeepsZeroAlpha",
         fixture(56, 32, storedRows(clear, false, bgra), kBitFields, kStandardMasks), clear},
        {"AlphaMaskHeader108KeepsZeroAlpha",
         fixture(108, 32, storedRows(clear, false, bgra), kBitFields, kStandardMasks), clear},
        {"AlphaMaskHeader124KeepsAlpha",
         fixture(124, 32, storedRows(translucent, false, bgra), kBitFields, kStandardMasks),
         translucent},
        {"NoAlphaMaskHeader108IsOpaque",
         fixture(108, 32, storedRows(junkAlpha, false, bgra), kBitFields,
                 {0x00FF0000, 0x0000FF00, 0x000000FF, 0}),
         kColours},
        {"ReorderedMasksHeader108",
         fixture(108, 32, storedRows(translucent, false, rgba), kBitFields,
                 {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000}),
         translucent},
        {"TenBitFieldsAfterHeader40",
         fixture(40, 32, storedRows(kColours, false, tenBits), kBitFields,
                 {0x3FF00000, 0x000FFC00, 0x000003FF}),
         kColours},
    };
}

const Color32 kBlack = kOpaqueBlack;
const Color32 kWhite = color32(255, 255, 255, 255);
const Color32 kRed = color32(255, 255, 0, 0);
const Color32 kGreen = color32(255, 0, 255, 0);
const Color32 kBlue = color32(255, 0, 0, 255);

// Rows of 16-bit pixels, bottom row first, as a BMP stores them.
Bytes words(const std::vector<std::vector<std::uint16_t>>& rows) {
    std::vector<Bytes> bytes;
    for (const auto& row : rows) {
        // A reference to the row just added; it is used only until the next row is appended, which
        // may move the rows.
        Bytes& out = bytes.emplace_back();
        for (const std::uint16_t w : row) {
            // Low byte first. Three words make 6 bytes, which padding brings to 8.
            out.insert(out.end(),
                       {static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(w >> 8)});
        }
    }
    return fixtures::paddedRows(bytes);
}

std::vector<ReadCase> sixteenBitCases() {
    // In the first case 0x0461 splits into red 1, green 3 and blue 1, giving (8, 25, 8). It ends
    // the bottom row, so it comes last in the picture. In the last case the top bit is set in some
    // pixels and clear in others, and all must be opaque: unlike in 32-bit files, a one-bit alpha
    // mask has no effect.
    return {
        // 5 bits scale to 0-255 with rounding: 1 gives 8, 3 gives 25 (24.7), 31 gives 255.
        {"Rgb555", fixture(40, 16, words({{0x03E0, 0x001F, 0x0461}, {0x7FFF, 0x0000, 0x7C00}})),
         picture(3, 2, {kWhite, kBlack, kRed, kGreen, kBlue, color32(255, 8, 25, 8)})},
        // 6-bit green 11 gives 45 (44.5).
        {"Rgb565BitFieldsAfterHeader40",
         fixture(40, 16, words({{0x0160, 0x0001, 0xFFFF}, {0xF800, 0x07E0, 0x001F}}), kBitFields,
                 {0xF800, 0x07E0, 0x001F}),
         picture(3, 2,
                 {kRed, kGreen, kBlue, color32(255, 0, 45, 0), color32(255, 0, 0, 8), kWhite})},
        {"Argb1555Header56IsOpaque",
         fixture(56, 16, words({{0x0000, 0x7FFF, 0x8000}, {0xFC00, 0x83E0, 0x001F}}), kBitFields,
                 {0x7C00, 0x03E0, 0x001F, 0x8000}),
         picture(3, 2, {kRed, kGreen, kBlue, kBlack, kWhite, kBlack})},
    };
}

// These three are entries 0, 1 and 2 of kTable, which stores each as blue, green, red.
const Color32 kC0 = color32(255, 0x11, 0x22, 0x33);
const Color32 kC1 = color32(255, 0xAA, 0xBB, 0xCC);
const Color32 kC2 = color32(255, 0x01, 0x80, 0xFE);

// Entries of 4 bytes; the fourth is reserved and never becomes alpha.
const Bytes kTable = {0x33, 0x22, 0x11, 0x00, 0xCC, 0xBB, 0xAA, 0x77, 0xFE, 0x80, 0x01, 0xFF};

// The colour count goes into the header only and does not cut the table, so the two can disagree.
// Zero stands for the full count of the bit depth, such as 2 for 1-bit pixels.
BmpFixture paletted(std::uint32_t headerSize, std::uint16_t bitCount, Bytes table,
                    std::uint32_t coloursUsed, const std::vector<Bytes>& rowsBottomFirst) {
    BmpFixture bmp = fixture(headerSize, bitCount, fixtures::paddedRows(rowsBottomFirst));
    bmp.colourTable = std::move(table);
    bmp.coloursUsed = coloursUsed;
    return bmp;
}

std::vector<ReadCase> paletteCases() {
    // Ten 1-bit pixels need two bytes. 0x9A is 10011010 and the top two bits of 0xC0 are 11, so
    // the highest bit is the leftmost pixel and the last six bits are unused.
    BmpFixture wide = paletted(40, 1, Bytes(kTable.begin(), kTable.begin() + 8), 0, {{0x9A, 0xC0}});
    wide.width = 10;
    wide.height = 1;
    // Indices are packed from the high end of each byte. In Palette1 the bottom row 0x60 starts
    // with bits 011, giving kC0, kC1, kC1, and in Palette4 the bytes 0x12, 0x00 give indices 1, 2,
    // 0. In the 8-bit case with two entries, indices 200 and 7 lie past the table and must read as
    // opaque black. The core header's table has 3-byte entries, so its 9 bytes hold three colours.
    return {
        {"Palette1",
         paletted(40, 1, Bytes(kTable.begin(), kTable.begin() + 8), 2, {{0x60}, {0xA0}}),
         picture(3, 2, {kC1, kC0, kC1, kC0, kC1, kC1})},
        {"Palette1RowOfTwoBytes", wide,
         picture(10, 1, {kC1, kC0, kC0, kC1, kC1, kC0, kC1, kC0, kC1, kC1})},
        {"Palette4TableOfThree", paletted(40, 4, kTable, 3, {{0x12, 0x00}, {0x20, 0x10}}),
         picture(3, 2, {kC2, kC0, kC1, kC1, kC2, kC0})},
        {"Palette8IndexBeyondTableIsBlack",
         paletted(40, 8, Bytes(kTable.begin(), kTable.begin() + 8), 2, {{200, 1, 0}, {0, 1, 7}}),
         picture(3, 2, {kC0, kC1, kBlack, kBlack, kC1, kC0})},
        // The core header has no colour count: the table ends where the pixels begin.
        {"Palette8CoreTableCutAtPixels",
         paletted(12, 8, {0x33, 0x22, 0x11, 0xCC, 0xBB, 0xAA, 0xFE, 0x80, 0x01}, 0,
                  {{0, 0, 2}, {2, 1, 0}}),
         picture(3, 2, {kC2, kC1, kC0, kC0, kC0, kC2})},
    };
}

std::vector<ReadCase> allReadCases() {
    std::vector<ReadCase> cases = colourCases();
    for (auto more : {sixteenBitCases(), paletteCases()}) {
        cases.insert(cases.end(), more.begin(), more.end());
    }
    return cases;
}

class BmpLayouts : public ::testing::TestWithParam<ReadCase> {};

TEST_P(BmpLayouts, EveryPixelAsStored) {
    const ReadCase& c = GetParam();
    fixtures::TempFolder folder;
    // The reader takes a path, so the bytes go through a real file.
    fixtures::writeBytes(folder / "in.bmp", fixtures::bmpBytes(c.bmp));
    EXPECT_TRUE(fixtures::sameImage(decodeBmp((folder / "in.bmp").string()), c.expected));
}

INSTANTIATE_TEST_SUITE_P(AllLayouts, BmpLayouts, ::testing::ValuesIn(allReadCases()),
                         [](const auto& info) { return info.param.name; });

TEST(BmpWriter, WritesTheVersion4LayoutByteForByte) {
    const Bitmap32 image = withAlphas(kColours, {0x80, 0, 0xFF, 1, 0x7F, 0x40});
    // The pixels start at 122, which is the 14-byte file header plus the 108-byte one. They take 3
    // * 2 * 4 = 24 bytes, so the file size is 146. The height is positive, hence the bottom row
    // comes first.
    Bytes expected = {
        'B', 'M',  146,  0,   0, 0,    0, 0, 0,    0, 122, 0, 0, 0,  // file header
        108, 0,    0,    0,   3, 0,    0, 0, 2,    0, 0,   0,        // header size, width, height
        1,   0,    32,   0,   3, 0,    0, 0, 24,   0, 0,   0,  // planes, bits, bit fields, size
        0,   0,    0,    0,   0, 0,    0, 0, 0,    0, 0,   0, 0, 0,
        0,   0,  // resolutions, colour counts
        0,   0,    0xFF, 0,   0, 0xFF, 0, 0, 0xFF, 0, 0,   0, 0, 0,
        0,   0xFF,             // masks r, g, b, a
        'B', 'G',  'R',  's',  // LCS_sRGB
    };
    // The bytes listed so far end at 74, so this adds 48 zeros up to the start of the pixels.
    expected.resize(122, 0);  // end points and gammas
    const Bytes pixels = {
        0xC0, 0xB0, 0xA0, 0x01, 0xF0, 0xE0, 0xD0, 0x7F, 0x0C, 0x0B, 0x0A, 0x40,  // bottom row
        0x30, 0x20, 0x10, 0x80, 0x60, 0x50, 0x40, 0x00, 0x90, 0x80, 0x70, 0xFF,  // top row
    };
    expected.insert(expected.end(), pixels.begin(), pixels.end());
    EXPECT_EQ(encodeBmp(image), expected);
}

TEST(BmpWriter, RefusesAnEmptyImage) {
    // A default bitmap has no pixels to store, and the writer must throw instead of returning a
    // file.
    EXPECT_THROW(encodeBmp(Bitmap32()), std::invalid_argument);
}

// Alpha survives both ways, even when every pixel is fully transparent.
TEST(BmpRoundTrip, ReaderGivesBackWhatTheWriterWrote) {
    fixtures::TempFolder folder;
    Bitmap32 clear = fixtures::randomImage(5, 4, 8);
    for (Color32& pixel : clear.pixels()) {
        // Zero alpha in every pixel is the hard case: under a plain 40-byte header it would be
        // read as opaque. It survives here because the writer stores an alpha mask.
        pixel = withAlpha(pixel, 0);
    }
    // Both images use the same file name, so each is decoded before the next one replaces it.
    for (const Bitmap32& image : {fixtures::randomImage(37, 21, 7), clear}) {
        fixtures::writeBytes(folder / "out.bmp", encodeBmp(image));
        EXPECT_TRUE(fixtures::sameImage(decodeBmp((folder / "out.bmp").string()), image));
    }
}

}  // namespace
}  // namespace pyrelume

/*
 * Writes small TIFF files from known samples, decodes them and compares the result with values
 * computed here from the same samples. decodeTiff is checked for its 8-bit pixels, decodeTiff16
 * for its 16-bit samples, and readTiffDimensions for the size alone. The parameterised suite runs
 * one test body over a table of layouts, while the single tests cover byte order, padded and
 * damaged strips, and layouts such as palettes and 4-bit gray. Files live in a TempFolder, and
 * several tests overwrite one name for case after case, so each file must be decoded before the
 * next is written.
 */
#include "image/tiff_source.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <functional>

#include "codec_fixtures.h"
#include "fixture_files.h"
#include "image/errors.h"
#include "image/image16_convert.h"
#include "test_images.h"

namespace pyrelume {
namespace {

using fixtures::sameImage;
using fixtures::TiffFixture;

// The 8-bit value of a 16-bit sample in the byte terms of the decoding rules: the high
// byte h when the low byte is at least h, else h - 1.
std::uint8_t levelOf16(std::uint16_t v) {
    const int high = v >> 8;
    const int low = v & 0xFF;
    // The result is v / 257 rounded down, because v = 257 * high + (low - high). For 0x1234, low
    // 52 is at least high 18 and the level is 18; for 0x1211, low 17 is below 18 and it is 17.
    // With high = 0 the low byte can't be smaller, so the level never drops below 0.
    return static_cast<std::uint8_t>(low >= high ? high : high - 1);
}

// Inverts after the reduction to 8 bits, not before. A 16-bit 0x1234 stored with zero as white
// gives 18 first and then 255 - 18 = 237.
std::uint8_t expectedLevel(const TiffFixture& t, std::uint16_t sample) {
    const std::uint8_t level = t.bits == 16 ? levelOf16(sample) : static_cast<std::uint8_t>(sample);
    return t.photometric == PHOTOMETRIC_MINISWHITE ? 255 - level : level;
}

// The image the decoding table gives for the fixture's samples.
Bitmap32 expectedImage(const TiffFixture& t) {
    Bitmap32 expected(t.width, t.height);
    for (int y = 0; y < t.height; ++y) {
        for (int x = 0; x < t.width; ++x) {
            // The samples are indexed pixel by pixel whatever the file layout, so separate planes
            // and tiles need no case here. Stepping by samplesPerPixel passes over an alpha
            // sample, which the expected image ignores: its own alpha is 255 throughout.
            const auto* s =
                &t.samples[(static_cast<std::size_t>(y) * t.width + x) * t.samplesPerPixel];
            // Gray has one colour sample, so sample 0 is repeated in red, green and blue. Reading
            // s[1] there would pick up the alpha of a two-sample pixel, or the next pixel.
            const bool rgb = t.photometric == PHOTOMETRIC_RGB;
            expected.setPixel(x, y,
                              color32(255, expectedLevel(t, s[0]), expectedLevel(t, s[rgb ? 1 : 0]),
                                      expectedLevel(t, s[rgb ? 2 : 0])));
        }
    }
    return expected;
}

// One row of the layout table. The rows are filled by position, so a field added or moved here has
// to be matched in each row of kLayouts.
struct LayoutCase {
    const char* name;
    int bits;
    std::uint16_t photometric;
    int samplesPerPixel;
    bool bigEndian;
    bool separatePlanes;
    bool tiled;
    std::uint16_t compression;
    bool predictor;
};

constexpr std::uint16_t kBlack = PHOTOMETRIC_MINISBLACK;
constexpr std::uint16_t kWhite = PHOTOMETRIC_MINISWHITE;
constexpr std::uint16_t kRgb = PHOTOMETRIC_RGB;

// Each row becomes a test of its own. The names have to be unique and made of letters, digits or
// underscores, because googletest builds the test names from them.
const LayoutCase kLayouts[] = {
    {"Gray16II", 16, kBlack, 1, false, false, false, COMPRESSION_NONE, false},
    {"Gray16MM", 16, kBlack, 1, true, false, false, COMPRESSION_NONE, false},
    {"Gray16ZeroIsWhite", 16, kWhite, 1, false, false, false, COMPRESSION_NONE, false},
    {"Gray16ZeroIsWhiteMM", 16, kWhite, 1, true, false, false, COMPRESSION_NONE, false},
    {"Gray8", 8, kBlack, 1, false, false, false, COMPRESSION_NONE, false},
    {"Gray8ZeroIsWhite", 8, kWhite, 1, true, false, false, COMPRESSION_NONE, false},
    {"Gray16WithAlpha", 16, kBlack, 2, false, false, false, COMPRESSION_NONE, false},
    {"Gray16Tiles", 16, kBlack, 1, true, false, true, COMPRESSION_NONE, false},
    {"Rgb16II", 16, kRgb, 3, false, false, false, COMPRESSION_NONE, false},
    {"Rgb16MM", 16, kRgb, 3, true, false, false, COMPRESSION_NONE, false},
    {"Rgb8", 8, kRgb, 3, false, false, false, COMPRESSION_NONE, false},
    {"Rgba8", 8, kRgb, 4, false, false, false, COMPRESSION_NONE, false},
    {"Rgb8SeparatePlanes", 8, kRgb, 3, false, true, false, COMPRESSION_NONE, false},
    {"Rgba16SeparatePlanesTilesMM", 16, kRgb, 4, true, true, true, COMPRESSION_NONE, false},
    {"Rgb8Tiles", 8, kRgb, 3, false, false, true, COMPRESSION_NONE, false},
    {"Gray16Lzw", 16, kBlack, 1, false, false, false, COMPRESSION_LZW, false},
    {"Gray16LzwPredictorMM", 16, kBlack, 1, true, false, false, COMPRESSION_LZW, true},
    {"Gray16PackBits", 16, kBlack, 1, false, false, false, COMPRESSION_PACKBITS, false},
    {"Gray16AdobeDeflate", 16, kBlack, 1, false, false, false, COMPRESSION_ADOBE_DEFLATE, false},
    {"Gray16OldDeflate", 16, kBlack, 1, true, false, false, COMPRESSION_DEFLATE, false},
    {"Gray16DeflatePredictorMM", 16, kBlack, 1, true, false, false, COMPRESSION_ADOBE_DEFLATE,
     true},
    {"Gray8ZeroIsWhiteDeflatePredictor", 8, kWhite, 1, false, false, false, COMPRESSION_DEFLATE,
     true},
    {"Rgb8DeflatePredictor", 8, kRgb, 3, false, false, false, COMPRESSION_ADOBE_DEFLATE, true},
    {"Rgba16DeflatePredictorSeparatePlanes", 16, kRgb, 4, false, true, false,
     COMPRESSION_ADOBE_DEFLATE, true},
    {"Gray16WithAlphaDeflateMM", 16, kBlack, 2, true, false, false, COMPRESSION_ADOBE_DEFLATE,
     false},
    {"Rgb8LzwPredictor", 8, kRgb, 3, false, false, false, COMPRESSION_LZW, true},
    {"Rgb16DeflateTiles", 16, kRgb, 3, false, false, true, COMPRESSION_ADOBE_DEFLATE, true},
    {"Rgb8PackBitsSeparatePlanes", 8, kRgb, 3, true, true, false, COMPRESSION_PACKBITS, false},
    {"Gray8LzwTiles", 8, kWhite, 1, false, false, true, COMPRESSION_LZW, false},
};

// Names the case in test reports instead of dumping its bytes.
void PrintTo(const LayoutCase& c, std::ostream* out) {
    *out << c.name;
}

class TiffLayouts : public ::testing::TestWithParam<LayoutCase> {};

// Decodes the same file twice, once to 8 bits and once at full depth. Both results are held
// against the samples that were written, so an error in one decoder can't hide behind the same
// error in the other.
TEST_P(TiffLayouts, EveryPixelFollowsTheDecodingTable) {
    const LayoutCase& c = GetParam();
    TiffFixture t;
    t.bits = c.bits;
    t.photometric = c.photometric;
    t.samplesPerPixel = c.samplesPerPixel;
    t.bigEndian = c.bigEndian;
    t.separatePlanes = c.separatePlanes;
    t.tiled = c.tiled;
    t.compression = c.compression;
    t.predictor = c.predictor;
    // The count covers the alpha samples too, since expectedImage and the loop below step through
    // the vector by samplesPerPixel.
    t.samples = fixtures::testSamples(
        static_cast<std::size_t>(t.width) * t.height * t.samplesPerPixel, t.bits, 7);
    fixtures::TempFolder folder;
    fixtures::writeTiff(folder / "image.tif", t);

    EXPECT_TRUE(sameImage(decodeTiff((folder / "image.tif").string()), expectedImage(t)));

    // At full depth every colour sample keeps its value, 8-bit ones scaled by 257.
    const Image16 full = decodeTiff16((folder / "image.tif").string());
    // Only colour channels are expected at full depth: four-sample RGB gives 3 and gray with alpha
    // gives 1. The assertion has to stop the test on a mismatch, because the loop below reads
    // sample(x, y, c) for each of these channels.
    const int channels = t.photometric == kRgb ? 3 : 1;
    ASSERT_EQ(full.channels(), channels);
    EXPECT_EQ(full.sourceBits(), t.bits);
    for (int y = 0; y < t.height; ++y) {
        for (int x = 0; x < t.width; ++x) {
            for (int c = 0; c < channels; ++c) {
                const std::size_t pixel = static_cast<std::size_t>(y) * t.width + x;
                std::uint32_t value = t.samples[pixel * t.samplesPerPixel + c];
                // Multiplying by 257 repeats the byte in both halves, so 255 becomes 65535 and
                // 0x12 becomes 0x1212. The inversion for zero-is-white comes afterwards, on the
                // full 16-bit scale.
                value *= t.bits == 8 ? 257 : 1;
                const std::uint32_t expected = t.photometric == kWhite ? 65535 - value : value;
                ASSERT_EQ(full.sample(x, y, c), expected) << x << ", " << y << ", " << c;
            }
        }
    }
}

// ValuesIn copies the table, and the lambda names each instance after its row, so a failure shows
// the layout and not an index.
INSTANTIATE_TEST_SUITE_P(AllLayouts, TiffLayouts, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

struct WorkedExample {
    std::uint16_t photometric;
    std::uint16_t sample;
    std::uint8_t level;
};

// Pins the 16-bit rule with literal levels, independent of levelOf16. The samples sit on either
// side of the step: 0x12FF still gives 18, 0x1211 already 17, and 0xFF00 only 254. Both byte
// orders are run because a swapped read would show: 0x1234 read as 0x3412 would give 51 instead of
// 18.
TEST(TiffSource, WorkedExamplesOfSixteenBitGray) {
    const WorkedExample examples[] = {
        {kBlack, 0x1234, 18},  {kBlack, 0x12FF, 18},  {kBlack, 0x1211, 17},
        {kBlack, 0xFF00, 254}, {kBlack, 0xFFFF, 255}, {kBlack, 0x0000, 0},
        {kWhite, 0x0000, 255}, {kWhite, 0xFFFF, 0},   {kWhite, 0x1234, 237},
    };
    fixtures::TempFolder folder;
    for (const WorkedExample& e : examples) {
        for (const bool bigEndian : {false, true}) {
            TiffFixture t;
            t.width = 1;
            t.height = 1;
            t.photometric = e.photometric;
            t.bigEndian = bigEndian;
            t.samples = {e.sample};
            fixtures::writeTiff(folder / "one.tif", t);
            const Bitmap32 decoded = decodeTiff((folder / "one.tif").string());
            EXPECT_EQ(decoded.pixel(0, 0), color32(255, e.level, e.level, e.level))
                << std::hex << e.sample << " photometric " << e.photometric << " MM " << bigEndian;
            EXPECT_TRUE(decoded.isGray()) << "gray is kept one byte a pixel";
        }
    }
}

// Writes the same samples to two files, changing only the byte order flag between them, and
// compares the two decoded images with each other. No expected values are needed, but an error
// common to both orders would pass here; the layout table catches that.
TEST(TiffSource, ByteOrderDoesNotChangeTheValues) {
    fixtures::TempFolder folder;
    for (const std::uint16_t photometric : {kBlack, kRgb}) {
        TiffFixture t;
        t.photometric = photometric;
        t.samplesPerPixel = photometric == kRgb ? 3 : 1;
        t.samples = fixtures::testSamples(
            static_cast<std::size_t>(t.width) * t.height * t.samplesPerPixel, 16, 11);
        fixtures::writeTiff(folder / "ii.tif", t);
        t.bigEndian = true;
        fixtures::writeTiff(folder / "mm.tif", t);
        EXPECT_TRUE(sameImage(decodeTiff((folder / "ii.tif").string()),
                              decodeTiff((folder / "mm.tif").string())))
            << "photometric " << photometric;
    }
}

// The header alone tells the size, in either byte order.
TEST(TiffSource, DimensionsComeFromTheHeader) {
    fixtures::TempFolder folder;
    for (const bool bigEndian : {false, true}) {
        TiffFixture t;
        // Width and height differ, so returning them in the wrong order would fail.
        t.width = 7;
        t.height = 3;
        t.bigEndian = bigEndian;
        t.samples = fixtures::testSamples(static_cast<std::size_t>(t.width) * t.height, 16, 5);
        fixtures::writeTiff(folder / "frame.tif", t);
        const TiffDimensions dimensions = readTiffDimensions((folder / "frame.tif").string());
        EXPECT_EQ(dimensions.width, 7u) << bigEndian;
        EXPECT_EQ(dimensions.height, 3u) << bigEndian;
    }
    // A classic TIFF header takes eight bytes. These six end in the middle of the offset to the
    // first directory, and the reader must throw DecodeError.
    fixtures::writeBytes(folder / "short.tif", {'I', 'I', 42, 0, 1, 2});
    EXPECT_THROW(readTiffDimensions((folder / "short.tif").string()), DecodeError);
}

// Some writers pad the last strip to the full rows of a strip; libtiff reads only the rows the
// image has, and so does the program.
TEST(TiffSource, DeflatedStripPaddedPastTheImageGivesItsRows) {
    // Five rows of 16 bytes are packed for an image declared three rows high, so 80 bytes are
    // inflated where 48 are wanted. The decoded size must be 48 samples, and each must equal its
    // byte times 257.
    std::vector<std::uint8_t> rows(16 * 5);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i] = static_cast<std::uint8_t>(i * 7);
    }
    fixtures::TempFolder folder;
    fixtures::writeBytes(folder / "padded.tif",
                         fixtures::deflatedStripTiff(16, 3, fixtures::zlibDeflated(rows)));
    const Image16 image = decodeTiff16((folder / "padded.tif").string());
    ASSERT_EQ(image.samples().size(), 16u * 3);
    for (std::size_t i = 0; i < image.samples().size(); ++i) {
        ASSERT_EQ(image.samples()[i], rows[i] * 257) << i;
    }
}

// A frame large enough for its strips to be inflated on several threads: every sample lands in
// its place, and one damaged strip among them is still libtiff's to explain.
TEST(TiffSource, DeflatedStripsOfALargeFrameAreEachStoredOnce) {
    // The samples take 1023 * 1100 * 2 = 2250600 bytes before compression. The predictor is on as
    // well, so the values must also be rebuilt from differences within each row.
    TiffFixture t;
    t.width = 1023;
    t.height = 1100;
    t.bits = 16;
    t.compression = COMPRESSION_ADOBE_DEFLATE;
    t.predictor = true;
    t.samples = fixtures::testSamples(static_cast<std::size_t>(t.width) * t.height, 16, 3);
    fixtures::TempFolder folder;
    const auto path = folder / "large.tif";
    fixtures::writeTiff(path, t);
    const Image16 full = decodeTiff16(path.string());
    // Must come before std::equal, which takes its length from the first range alone and would
    // read past a shorter result.
    ASSERT_EQ(full.samples().size(), t.samples.size());
    EXPECT_TRUE(std::equal(t.samples.begin(), t.samples.end(), full.samples().begin()));

    std::vector<std::uint8_t> damaged = fixtures::readBytes(path);
    // XOR with a nonzero value is sure to change the byte, whatever it held. The middle of the
    // file is used to hit compressed data and not the header.
    damaged[damaged.size() / 2] ^= 0x55;
    fixtures::writeBytes(path, damaged);
    try {
        decodeTiff16(path.string());
        // Reached only if the damaged file decodes without an exception, which counts as a
        // failure.
        FAIL() << "a damaged strip was read";
    } catch (const DecodeError& e) {
        // The wording is checked as well as the type, since other causes also raise DecodeError.
        EXPECT_NE(std::string(e.what()).find("cannot read image data of row"), std::string::npos)
            << e.what();
    }
}

// Layouts without a rule of their own go through libtiff's RGBA reading; these pin down
// what that gives.
struct OtherLayoutCase {
    const char* name;
    int bits;
    std::uint16_t photometric;
    std::function<Color32(std::uint16_t)> pixelOf;
};

TEST(TiffSource, OtherLayoutsReadAsEightBitColourAtEitherDepth) {
    // A TIFF colour map holds all reds, then all greens, then all blues, 256 entries each. The
    // three ramps differ so that mixed-up channels show: index 40 gives red 40, green 215 and blue
    // 280 % 256 = 24. Entries are multiples of 257, so they reduce to 8 bits without rounding.
    std::vector<std::uint16_t> colormap(3 * 256);
    for (int i = 0; i < 256; ++i) {
        colormap[i] = static_cast<std::uint16_t>(i * 257);
        colormap[256 + i] = static_cast<std::uint16_t>((255 - i) * 257);
        colormap[512 + i] = static_cast<std::uint16_t>((i * 7 % 256) * 257);
    }
    const auto grey = [](int v) { return color32(255, v, v, v); };
    // Each case carries its own rule from sample to pixel. Four-bit gray is multiplied by 17,
    // which takes 15 to 255; with zero as white, a set bit is black.
    const OtherLayoutCase cases[] = {
        {"palette8", 8, PHOTOMETRIC_PALETTE,
         [](std::uint16_t i) { return color32(255, i, 255 - i, i * 7 % 256); }},
        {"gray4", 4, kBlack, [&](std::uint16_t v) { return grey(v * 17); }},
        {"bilevelZeroIsWhite", 1, kWhite, [&](std::uint16_t v) { return grey(v ? 0 : 255); }},
    };
    fixtures::TempFolder folder;
    for (const OtherLayoutCase& c : cases) {
        TiffFixture t;
        t.bits = c.bits;
        t.photometric = c.photometric;
        t.samples = fixtures::testSamples(static_cast<std::size_t>(t.width) * t.height, c.bits, 3);
        if (c.photometric == PHOTOMETRIC_PALETTE) {
            t.colormap = colormap;
        }
        fixtures::writeTiff(folder / "other.tif", t);
        Bitmap32 expected(t.width, t.height);
        for (std::size_t i = 0; i < t.samples.size(); ++i) {
            // One sample makes one pixel, so both vectors share the same index.
            expected.pixels()[i] = c.pixelOf(t.samples[i]);
        }
        EXPECT_TRUE(sameImage(decodeTiff((folder / "other.tif").string()), expected)) << c.name;
        // At full depth they are the same 8-bit samples, widened; gray stays one channel.
        const int channels = c.photometric == PHOTOMETRIC_PALETTE ? 3 : 1;
        const Image16 deep = decodeTiff16((folder / "other.tif").string());
        EXPECT_EQ(deep, widenTo16Bits(expected, channels)) << c.name;
        // The source depth is reported as 8 even for 1-bit and 4-bit files, because the samples
        // were already widened to 8 bits on the way.
        EXPECT_EQ(deep.sourceBits(), 8) << c.name;
    }
}

}  // namespace
}  // namespace pyrelume

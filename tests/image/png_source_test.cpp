/*
 * Checks the PNG decoder against expectations computed directly from the samples that went into
 * each file. A fixture describes the layout, gamma, filters and samples; it is written to a
 * temporary folder, decoded, and compared with a simple model of the decoding rules. The 8-bit
 * path is modelled with the gamma table, which therefore has its own tests with worked numbers,
 * while the 16-bit path must return the samples with no gamma applied. Further tests cover row
 * filters, large frames and files with much extra data.
 */
#include "image/png_source.h"

#include <gtest/gtest.h>
#include <png.h>

#include <numeric>

#include "codec_fixtures.h"
#include "fixture_files.h"
#include "test_images.h"

namespace pyrelume {
namespace {

using fixtures::PngFixture;
using fixtures::sameImage;

// The gama field is in the unit of the PNG gAMA chunk, gamma times 100000. The other two are a
// position in the table and the level expected there.
struct TableValue {
    std::uint32_t gama;
    int index;
    int value;
};

TEST(PngGammaTable, WorkedValues) {
    // The values fit 255 * (index / 255) ^ (100000 / (2.2 * gama)), rounded to nearest. For gama
    // 100000 and index 128 that is 255 * 0.502 ^ 0.4545 = 186.4, so 186; index 1 gives 20.5, so
    // 21. The extreme gamas push the exponent so far that everything below 255 falls to 0, or that
    // even level 1 rises to 255.
    const TableValue values[] = {
        {100000, 128, 186}, {100000, 0, 0},       {100000, 255, 255}, {100000, 1, 21},
        {50000, 128, 136},  {35000, 64, 42},      {250000, 200, 244}, {1, 254, 0},
        {1, 255, 255},      {4000000000, 1, 255},
    };
    for (const TableValue& v : values) {
        EXPECT_EQ(pngGammaTable(v.gama)[v.index], v.value) << v.gama << " " << v.index;
    }
}

TEST(PngGammaTable, NoGammaAndTheCommonValueKeepTheIdentity) {
    std::array<std::uint8_t, 256> identity;
    std::iota(identity.begin(), identity.end(), 0);
    EXPECT_EQ(pngGammaTable(0), identity);
    // 45455 is 1 / 2.2 in gAMA units, which makes the exponent practically 1, so no level moves.
    // Zero stands for a file without gamma.
    EXPECT_EQ(pngGammaTable(45455), identity);
}

// The value a sample of the fixture has before the gamma table: the most significant byte
// of a 16-bit one, a 1-4 bit one scaled to 8 bits.
int level(const PngFixture& p, std::uint16_t sample) {
    if (p.bitDepth == 16) {
        return sample >> 8;
    }
    // The divisor is the largest sample of that depth, 1, 3, 15 or 255, and each divides 255
    // exactly. A 4-bit 9 becomes 9 * 255 / 15 = 153, and an 8-bit sample stays as it is.
    return sample * 255 / ((1 << p.bitDepth) - 1);
}

Bitmap32 expectedImage(const PngFixture& p, PngGrayGamma grayGamma) {
    // The palette colour type has the colour bit set, so it does not count as gray here and Skip
    // leaves its gamma in force. Only gray, with or without alpha, can lose its gamma.
    const bool gray = (p.colorType & PNG_COLOR_MASK_COLOR) == 0;
    const auto table = pngGammaTable(gray && grayGamma == PngGrayGamma::Skip ? 0 : p.gama);
    const int channels = fixtures::pngChannels(p.colorType);
    Bitmap32 expected(p.width, p.height);
    for (std::size_t i = 0; i < expected.pixelCount(); ++i) {
        // Steps by all the file's channels, so an alpha sample is passed over and never reaches
        // the expected colour.
        const std::uint16_t* s = &p.samples[i * channels];
        int rgb[3];
        for (int c = 0; c < 3; ++c) {
            if (p.colorType == PNG_COLOR_TYPE_PALETTE) {
                // A palette sample is an index, so it is not scaled by level; the gamma table
                // works on the three colour bytes of the entry it selects.
                rgb[c] = table[p.palette[s[0] * 3 + c]];
            } else {
                rgb[c] = table[level(p, s[gray ? 0 : c])];
            }
        }
        expected.pixels()[i] = color32(255, rgb[0], rgb[1], rgb[2]);
    }
    return expected;
}

// One row of the layout table. The default width of 37 makes rows of 1, 2 and 4-bit samples end
// inside a byte.
struct PngCase {
    const char* name;
    int colorType;
    int bitDepth;
    std::uint32_t gama;
    bool interlaced;
    PngGrayGamma grayGamma;
    int width = 37;
    int height = 21;
};

constexpr int kGray = PNG_COLOR_TYPE_GRAY;
constexpr int kRgb = PNG_COLOR_TYPE_RGB;
constexpr int kPalette = PNG_COLOR_TYPE_PALETTE;
constexpr auto kApply = PngGrayGamma::Apply;
constexpr auto kSkip = PngGrayGamma::Skip;

// The two tiny interlaced cases leave some of the seven Adam7 passes without pixels: at 3 x 2 the
// second pass, which starts at column 4, is empty, and at 9 x 1 so is every pass that starts below
// row 0. The colour and palette cases with kSkip show that skipping concerns gray only.
const PngCase kCases[] = {
    {"Gray16", kGray, 16, 0, false, kApply},
    {"Gray16Gamma", kGray, 16, 100000, false, kApply},
    {"Gray16GammaSkipped", kGray, 16, 100000, false, kSkip},
    {"Gray8Gamma", kGray, 8, 100000, false, kApply},
    {"Gray8GammaSkipped", kGray, 8, 100000, false, kSkip},
    {"Gray8CommonGamma", kGray, 8, 45455, false, kApply},
    {"Gray4", kGray, 4, 50000, false, kApply},
    {"Gray2", kGray, 2, 0, false, kApply},
    {"Gray1Skipped", kGray, 1, 100000, false, kSkip},
    {"GrayAlpha16Gamma", PNG_COLOR_TYPE_GRAY_ALPHA, 16, 100000, false, kApply},
    {"Rgb16", kRgb, 16, 0, false, kApply},
    {"Rgb16GammaNotSkipped", kRgb, 16, 100000, false, kSkip},
    {"Rgb8Gamma", kRgb, 8, 35000, false, kApply},
    {"Rgba8", PNG_COLOR_TYPE_RGB_ALPHA, 8, 0, false, kApply},
    {"Palette8Gamma", kPalette, 8, 100000, false, kSkip},
    {"Palette2", kPalette, 2, 0, false, kApply},
    {"InterlacedGray16Gamma", kGray, 16, 100000, true, kApply},
    {"InterlacedRgb8", kRgb, 8, 0, true, kApply},
    {"InterlacedPalette4", kPalette, 4, 0, true, kApply},
    {"InterlacedGray8Tiny", kGray, 8, 0, true, kApply, 3, 2},
    {"InterlacedRgba16OneRow", PNG_COLOR_TYPE_RGB_ALPHA, 16, 0, true, kApply, 9, 1},
};

// Names the case in test reports instead of dumping its bytes.
void PrintTo(const PngCase& c, std::ostream* out) {
    *out << c.name;
}

class PngLayouts : public ::testing::TestWithParam<PngCase> {};

TEST_P(PngLayouts, EveryPixelFollowsTheDecodingTable) {
    const PngCase& c = GetParam();
    PngFixture p;
    p.width = c.width;
    p.height = c.height;
    p.colorType = c.colorType;
    p.bitDepth = c.bitDepth;
    p.gama = c.gama;
    p.interlaced = c.interlaced;
    const std::size_t count =
        static_cast<std::size_t>(p.width) * p.height * fixtures::pngChannels(p.colorType);
    p.samples = fixtures::testSamples(count, p.bitDepth, 5);
    if (c.colorType == kPalette) {
        // A full palette, so every index the bit depth can express has an entry: 2 bits give 4
        // entries and 12 bytes.
        const int entries = 1 << p.bitDepth;
        const auto colours = fixtures::testSamples(3 * entries, 8, 9);
        p.palette.assign(colours.begin(), colours.end());
        p.transparency = {0, 128};  // ignored: every pixel comes out opaque
    }
    fixtures::TempFolder folder;
    fixtures::writePng(folder / "image.png", p);

    EXPECT_TRUE(sameImage(decodePng((folder / "image.png").string(), c.grayGamma),
                          expectedImage(p, c.grayGamma)));
}

INSTANTIATE_TEST_SUITE_P(AllLayouts, PngLayouts, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every full-depth sample as the fixture wrote it: 8-bit ones fill the 16 bits, alpha is dropped.
bool holdsTheSamples(const Image16& image, const PngFixture& p) {
    const int fileChannels = fixtures::pngChannels(p.colorType);
    const int kept = (p.colorType & PNG_COLOR_MASK_COLOR) != 0 ? 3 : 1;
    if (image.width() != p.width || image.height() != p.height || image.channels() != kept) {
        return false;
    }
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            for (int c = 0; c < kept; ++c) {
                const std::uint16_t written =
                    p.samples[(static_cast<std::size_t>(y) * p.width + x) * fileChannels + c];
                // Multiplying by 257 repeats the byte in both halves, so 0xAB becomes 0xABAB and
                // 255 becomes 65535, the full 16-bit range.
                if (image.sample(x, y, c) != (p.bitDepth == 16 ? written : written * 257)) {
                    return false;
                }
            }
        }
    }
    return true;
}

// Rows whose filters this reader undoes itself rather than through libpng: each filter alone
// and libpng's own mix of them, over every whole-byte layout, in one IDAT chunk or in many.
TEST(PngSource, EveryRowFilterOfEveryWholeByteLayoutIsUndone) {
    const std::pair<const char*, int> filters[] = {
        {"none", PNG_FILTER_NONE},   {"sub", PNG_FILTER_SUB},     {"up", PNG_FILTER_UP},
        {"average", PNG_FILTER_AVG}, {"paeth", PNG_FILTER_PAETH}, {"mixed", PNG_ALL_FILTERS},
    };
    const int colorTypes[] = {kGray, PNG_COLOR_TYPE_GRAY_ALPHA, kRgb, PNG_COLOR_TYPE_RGB_ALPHA};
    fixtures::TempFolder folder;
    const auto path = (folder / "rows.png").string();
    unsigned seed = 0;
    for (const auto& [filterName, filter] : filters) {
        for (const int bitDepth : {8, 16}) {
            for (const int colorType : colorTypes) {
                // In the image one pixel wide no pixel has a left neighbour, so filters that look
                // left must take zero there.
                for (const auto& [width, idatBytes] : {std::pair{37, 0}, std::pair{1, 64}}) {
                    PngFixture p;
                    p.width = width;
                    p.height = 9;
                    p.colorType = colorType;
                    p.bitDepth = bitDepth;
                    p.gama = 50000;
                    p.filters = filter;
                    p.idatBytes = static_cast<std::size_t>(idatBytes);
                    // The seed grows with each combination, so leftovers of the previous file at
                    // the same path cannot pass for the right pixels.
                    p.samples = fixtures::testSamples(static_cast<std::size_t>(p.width) * p.height *
                                                          fixtures::pngChannels(colorType),
                                                      bitDepth, ++seed);
                    fixtures::writePng(path, p);
                    SCOPED_TRACE(std::string(filterName) + ", " + std::to_string(bitDepth) +
                                 "-bit, colour type " + std::to_string(colorType) + ", " +
                                 std::to_string(width) + " wide");
                    EXPECT_TRUE(sameImage(decodePng(path), expectedImage(p, kApply)));
                    // The file carries a gamma of 50000, which must change the 8-bit result above
                    // but leave these 16-bit samples alone.
                    EXPECT_TRUE(holdsTheSamples(decodePng16(path), p));
                }
            }
        }
    }
}

// A frame large enough to be unfiltered on several threads, in pieces that start at rows of
// filter Sub, between rows of Paeth that look at the row above.
TEST(PngSource, ALargeFrameIsUnfilteredInPieces) {
    PngFixture p;
    p.width = 1023;
    p.height = 1100;
    p.filters = PNG_FILTER_SUB | PNG_FILTER_PAETH;
    // One 16-bit sample a pixel makes 1023 * 1100 * 2 bytes, about 2.25 million, for the rows.
    p.samples = fixtures::testSamples(static_cast<std::size_t>(p.width) * p.height, 16, 4);
    fixtures::TempFolder folder;
    fixtures::writePng(folder / "large.png", p);
    EXPECT_TRUE(holdsTheSamples(decodePng16((folder / "large.png").string()), p));
}

// A file far larger than its rows is not read whole; its pixels are the same.
TEST(PngSource, AFileMostlyOfOtherBytesGivesItsPixels) {
    PngFixture p;
    p.samples = fixtures::testSamples(static_cast<std::size_t>(p.width) * p.height, 16, 6);
    fixtures::TempFolder folder;
    const auto path = folder / "padded.png";
    fixtures::writePng(path, p);
    std::vector<std::uint8_t> bytes = fixtures::readBytes(path);
    // The 3 MiB of filler follow the complete PNG, so the decoder has to stop at the image's own
    // end.
    bytes.resize(bytes.size() + (std::size_t{3} << 20), 0x55);
    fixtures::writeBytes(path, bytes);
    EXPECT_TRUE(holdsTheSamples(decodePng16(path.string()), p));
}

// A single gray sample, the gamma settings it is read with, and the 8-bit level that must come
// out.
struct GrayExample {
    std::uint32_t gama;
    PngGrayGamma grayGamma;
    std::uint16_t sample;
    std::uint8_t level;
};

TEST(PngSource, WorkedExamplesOfSixteenBitGray) {
    // The low byte is cut off, not rounded: 0x12FF stays 0x12 although it lies nearer to 0x13. The
    // cut comes before the gamma, so 0x80FF is looked up as 128 and gives 186, just like 0x8000.
    const GrayExample examples[] = {
        {0, kApply, 0x1234, 0x12},     {0, kApply, 0x12FF, 0x12},     {0, kApply, 0x1211, 0x12},
        {100000, kApply, 0x8000, 186}, {100000, kApply, 0x80FF, 186}, {45455, kApply, 0x8042, 128},
        {100000, kSkip, 0x12FF, 0x12}, {100000, kSkip, 0x80FF, 128},
    };
    fixtures::TempFolder folder;
    for (const GrayExample& e : examples) {
        PngFixture p;
        p.width = 1;
        p.height = 1;
        p.gama = e.gama;
        p.samples = {e.sample};
        fixtures::writePng(folder / "one.png", p);
        const Bitmap32 decoded = decodePng((folder / "one.png").string(), e.grayGamma);
        EXPECT_EQ(decoded.pixel(0, 0), color32(255, e.level, e.level, e.level))
            << std::hex << e.sample << std::dec << " gAMA " << e.gama;
        EXPECT_TRUE(decoded.isGray()) << "gray is kept one byte a pixel";
    }
}

}  // namespace
}  // namespace pyrelume

#include "image/image16.h"

#include <gtest/gtest.h>
#include <png.h>

#include "codec_fixtures.h"
#include "fixture_files.h"
#include "image/errors.h"
#include "image/png_source.h"
#include "image/source16.h"
#include "image/writer16.h"

namespace pyrelume {
namespace {

Image16 rampImage(int width, int height, int channels, int sourceBits) {
    Image16 image(width, height, channels);
    image.setSourceBits(sourceBits);
    std::uint32_t state = 12345;
    for (std::uint16_t& sample : image.samples()) {
        state = state * 1103515245u + 12345u;
        const auto value = static_cast<std::uint16_t>(state >> 16);
        sample = sourceBits == 8 ? static_cast<std::uint16_t>((value >> 8) * 257) : value;
    }
    return image;
}

TEST(Image16, ReductionToEightBitsRoundsToTheNearestLevel) {
    EXPECT_EQ(reduceTo8Bits(0), 0);
    EXPECT_EQ(reduceTo8Bits(128), 0);
    EXPECT_EQ(reduceTo8Bits(129), 1);
    EXPECT_EQ(reduceTo8Bits(257 * 200), 200);
    EXPECT_EQ(reduceTo8Bits(65535), 255);
}

TEST(Image16, RefusesOtherChannelCountsAndOversizedRasters) {
    EXPECT_THROW(Image16(2, 2, 2), std::invalid_argument);
    EXPECT_THROW(Image16(100000, 100000, 1), ImageSizeError);
}

struct RoundTripCase {
    const char* name;
    int channels;
    int sourceBits;
};

class Image16RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// What is written is read back sample for sample, and an 8-bit source stays 8-bit.
TEST_P(Image16RoundTrip, WritersKeepEverySample) {
    const RoundTripCase& c = GetParam();
    const Image16 image = rampImage(53, 29, c.channels, c.sourceBits);
    fixtures::TempFolder folder;
    writeTiff16(folder / "result.tif", image);
    writePng16(folder / "result.png", image);
    EXPECT_EQ(decodeSource16((folder / "result.tif").string()), image);
    EXPECT_EQ(decodeSource16((folder / "result.png").string()), image);
    if (c.sourceBits == 8) {
        EXPECT_LT(fixtures::readBytes(folder / "result.png").size(), 53u * 29 * c.channels + 200);
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, Image16RoundTrip,
                         ::testing::Values(RoundTripCase{"Gray16", 1, 16},
                                           RoundTripCase{"Rgb16", 3, 16},
                                           RoundTripCase{"Gray8", 1, 8},
                                           RoundTripCase{"Rgb8", 3, 8}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Image16, WritingAnEmptyImageFailsAndLeavesNoFile) {
    fixtures::TempFolder folder;
    EXPECT_THROW(writeTiff16(folder / "empty.tif", Image16()), WriteError);
    EXPECT_THROW(writePng16(folder / "empty.png", Image16()), WriteError);
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

// Gray, palette and low-depth PNGs at full depth, with no gamma even when the file has one.
TEST(Image16, PngSamplesAtFullDepth) {
    fixtures::TempFolder folder;
    fixtures::PngFixture gray;
    gray.width = 3;
    gray.height = 1;
    gray.gama = 45455;
    gray.samples = {0x1234, 0xFFFF, 0x0001};
    fixtures::writePng(folder / "gray.png", gray);
    const Image16 g = decodeSource16((folder / "gray.png").string());
    EXPECT_EQ(g.channels(), 1);
    EXPECT_EQ(g.sourceBits(), 16);
    EXPECT_EQ(std::vector<std::uint16_t>(g.samples().begin(), g.samples().end()), gray.samples);

    fixtures::PngFixture palette;
    palette.width = 2;
    palette.height = 1;
    palette.colorType = PNG_COLOR_TYPE_PALETTE;
    palette.bitDepth = 8;
    palette.palette = {10, 20, 30, 40, 50, 60};
    palette.samples = {1, 0};
    fixtures::writePng(folder / "palette.png", palette);
    const Image16 p = decodeSource16((folder / "palette.png").string());
    EXPECT_EQ(p.channels(), 3);
    EXPECT_EQ(p.sourceBits(), 8);
    EXPECT_EQ(
        std::vector<std::uint16_t>(p.samples().begin(), p.samples().end()),
        (std::vector<std::uint16_t>{40 * 257, 50 * 257, 60 * 257, 10 * 257, 20 * 257, 30 * 257}));

    fixtures::PngFixture twoBit;
    twoBit.width = 4;
    twoBit.height = 1;
    twoBit.bitDepth = 2;
    twoBit.interlaced = true;
    twoBit.samples = {0, 1, 2, 3};
    fixtures::writePng(folder / "two.png", twoBit);
    const Image16 t = decodeSource16((folder / "two.png").string());
    EXPECT_EQ(std::vector<std::uint16_t>(t.samples().begin(), t.samples().end()),
              (std::vector<std::uint16_t>{0, 85 * 257, 170 * 257, 65535}));
}

TEST(Image16, SourcesOfOtherKindsAreRefusedByName) {
    fixtures::TempFolder folder;
    fixtures::writeBytes(folder / "frame.jpg", {0xFF, 0xD8, 0xFF});
    EXPECT_THROW(decodeSource16((folder / "frame.jpg").string()), DecodeError);
    fixtures::writeBytes(folder / "frame.tif", {1, 2, 3});
    EXPECT_THROW(decodeSource16((folder / "frame.tif").string()), DecodeError);
}

}  // namespace
}  // namespace pyrelume

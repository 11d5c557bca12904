/*
 * Tests the entry point that picks a decoder from the file name's extension and hands the file
 * over to it. Lossless formats are compared with the picture that was written, the others with a
 * direct call of the decoder expected to be chosen. A table of two-pixel PNGs, built by png() and
 * pngCases(), then checks gamma and alpha for each colour type through the same entry point. The
 * last tests separate the two ways to be refused: an extension that is not known, and content that
 * does not match a known one.
 */
#include "image/image_file_reader.h"

#include <gtest/gtest.h>
#include <png.h>

#include <functional>
#include <string>
#include <vector>

#include "codec_fixtures.h"
#include "fixture_files.h"
#include "image/bmp_writer.h"
#include "image/errors.h"
#include "image/jpeg_source.h"
#include "image/jpeg_writer.h"
#include "image/png_writer.h"
#include "image/tiff_source.h"
#include "test_images.h"

namespace pyrelume {
namespace {

namespace fs = std::filesystem;
using fixtures::PngFixture;

// Each extension, in any case, reaches its own decoder.
TEST(ImageFileReader, PicksTheDecoderByExtension) {
    const Bitmap32 image = fixtures::randomImage(9, 7, 21);
    fixtures::TempFolder folder;
    fixtures::writeBytes(folder / "a.BMP", encodeBmp(image));
    EXPECT_TRUE(fixtures::sameImage(readImageFile((folder / "a.BMP").string()), image));

    // JPEG loses detail, so the reference is the direct decoder's result, not the original
    // picture.
    fixtures::writeBytes(folder / "b.Jpg", encodeJpeg(image));
    const std::string jpeg = (folder / "b.Jpg").string();
    EXPECT_TRUE(fixtures::sameImage(readImageFile(jpeg), decodeJpeg(jpeg)));

    // Written with alpha, because the comparison includes the alpha of the random pixels.
    fixtures::writeBytes(folder / "c.png", encodePng(image, PngChannels::Rgba));
    EXPECT_TRUE(fixtures::sameImage(readImageFile((folder / "c.png").string()), image));

    const std::string tiff = (folder / "d.TIF").string();
    fixtures::writeGrayTiff(tiff, 2, 2, 16, {0, 0x1234, 0x8000, 0xFFFF});
    EXPECT_TRUE(fixtures::sameImage(readImageFile(tiff), decodeTiff(tiff)));
}

struct PngCase {
    const char* name;
    PngFixture png;
    // Two pixels, left to right, as png() builds 2 x 1 pictures.
    std::vector<Color32> expected;
};

// Samples are interleaved, two pixels' worth: 2 for gray or palette, 4 for gray with alpha, 6 for
// RGB and 8 for RGBA. A gama of 0 is used for the case without correction.
PngFixture png(int colorType, int bitDepth, std::vector<std::uint16_t> samples,
               std::uint32_t gama = 100000) {
    PngFixture p;
    p.width = 2;
    p.height = 1;
    p.colorType = colorType;
    p.bitDepth = bitDepth;
    p.samples = std::move(samples);
    p.gama = gama;
    return p;
}

// gAMA 100000 (gamma 1/2.2 undone) maps 1 to 21, 0x80 to 186 and keeps 0 and 255; alpha
// is never corrected and a 16-bit sample counts by its most significant byte.
std::vector<PngCase> pngCases() {
    PngFixture palette = png(PNG_COLOR_TYPE_PALETTE, 8, {1, 0});
    // The correction applies to the colours behind the indexes: entry 1, 0x80, 0, 0xFF, comes out
    // as 186, 0, 255.
    palette.palette = {0, 0, 0, 0x80, 0, 0xFF};
    // Both entries are marked fully transparent, yet the expected pixels have alpha 255.
    palette.transparency = {0, 0};
    return {
        {"Gray16",
         png(PNG_COLOR_TYPE_GRAY, 16, {0x8000, 0x80FF}),
         {color32(255, 186, 186, 186), color32(255, 186, 186, 186)}},
        {"Gray8WithoutGamma",
         png(PNG_COLOR_TYPE_GRAY, 8, {0x80, 0x12}, 0),
         {color32(255, 0x80, 0x80, 0x80), color32(255, 0x12, 0x12, 0x12)}},
        {"GrayAlpha16",
         png(PNG_COLOR_TYPE_GRAY_ALPHA, 16, {0x8000, 0x1234, 0xFFFF, 0x0000}),
         {color32(0x12, 186, 186, 186), color32(0, 255, 255, 255)}},
        {"Rgb16",
         png(PNG_COLOR_TYPE_RGB, 16, {0x8000, 0x0000, 0xFFFF, 0x00FF, 0x80FF, 0x0100}),
         {color32(255, 186, 0, 255), color32(255, 0, 186, 21)}},
        {"Rgba8",
         png(PNG_COLOR_TYPE_RGB_ALPHA, 8, {0x80, 0, 0xFF, 0x40, 0xFF, 0xFF, 0, 0xC0}),
         {color32(0x40, 186, 0, 255), color32(0xC0, 255, 255, 0)}},
        {"PaletteIgnoresTransparency", palette, {color32(255, 186, 0, 255), color32(255, 0, 0, 0)}},
    };
}

void PrintTo(const PngCase& c, std::ostream* out) {
    *out << c.name;
}

class BatchPng : public ::testing::TestWithParam<PngCase> {};

TEST_P(BatchPng, GammaCorrectsEveryColourTypeAndKeepsAlpha) {
    const PngCase& c = GetParam();
    fixtures::TempFolder folder;
    fixtures::writePng(folder / "in.png", c.png);
    const Bitmap32 decoded = readImageFile((folder / "in.png").string());
    // Stops here on a wrong size, since the loop would otherwise index past the decoded pixels.
    ASSERT_EQ(decoded.pixelCount(), c.expected.size());
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
        EXPECT_EQ(decoded.pixels()[i], c.expected[i]) << std::hex << "pixel " << i;
    }
}

// The cases come from a function called while the tests are registered; GoogleTest keeps its own
// copies.
INSTANTIATE_TEST_SUITE_P(AllColourTypes, BatchPng, ::testing::ValuesIn(pngCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ImageFileReader, RefusesOtherExtensions) {
    fixtures::TempFolder folder;
    // Longer spellings such as jpeg and tiff are refused too, and bmpx shows that the whole
    // extension is compared, not its beginning.
    for (const char* name : {"x.gif", "x.jpeg", "x.tiff", "x.bmpx", "noextension"}) {
        // The content is a BMP in each case, so the name alone can cause the refusal.
        fixtures::writeBytes(folder / name, encodeBmp(Bitmap32(1, 1)));
        try {
            readImageFile((folder / name).string());
            ADD_FAILURE() << name << ": no error";
        } catch (const DecodeError& e) {
            EXPECT_NE(std::string(e.what()).find("unsupported file type"), std::string::npos)
                << e.what();
        }
    }
}

// The extension chooses; the content must then match it.
TEST(ImageFileReader, RefusesContentOfAnotherType) {
    fixtures::TempFolder folder;
    // A well-formed PNG under a BMP name: looking at the content first would have decoded it.
    fixtures::writeBytes(folder / "png.bmp", encodePng(Bitmap32(1, 1), PngChannels::Rgb));
    EXPECT_THROW(
        {
            try {
                readImageFile((folder / "png.bmp").string());
            } catch (const DecodeError& e) {
                // The message is checked inside, then the exception is thrown on so that
                // EXPECT_THROW still sees its type; if nothing is thrown, the outer check fails.
                EXPECT_STREQ(e.what(), "not a BMP file");
                throw;
            }
        },
        DecodeError);
}

}  // namespace
}  // namespace pyrelume

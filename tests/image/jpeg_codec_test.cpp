/*
 * Holds the JPEG encoder and decoder against libjpeg, which the fixtures call directly. Bitmaps
 * built here are encoded in memory, and the result is either compared byte for byte with the
 * fixture's file or read back by the fixture's reader. The decoder takes a path, so its tests
 * first write their bytes into a temporary folder. JPEG is lossy, so comparisons with the original
 * pixels allow a small difference.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "codec_fixtures.h"
#include "fixture_files.h"
#include "image/errors.h"
#include "image/jpeg_source.h"
#include "image/jpeg_writer.h"
#include "jpeg_files.h"
#include "test_images.h"

namespace pyrelume {
namespace {

using Bytes = std::vector<std::uint8_t>;
using fixtures::JpegSamples;

// Flattens the pixels to three bytes each in the order red, green, blue, the layout the fixtures
// take and return. Alpha is dropped, so images that differ only in alpha give equal bytes.
Bytes rgbOf(const Bitmap32& image) {
    Bytes rgb;
    for (const Color32 pixel : image.pixels()) {
        rgb.insert(rgb.end(), {redOf(pixel), greenOf(pixel), blueOf(pixel)});
    }
    return rgb;
}

// The reverse of rgbOf, with alpha set to 255. The bytes must number at least 3 * width * height,
// as each pixel i reads positions 3i to 3i + 2.
Bitmap32 opaqueFromRgb(const Bytes& rgb, int width, int height) {
    Bitmap32 image(width, height);
    for (std::size_t i = 0; i < image.pixelCount(); ++i) {
        image.pixels()[i] = color32(255, rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
    }
    return image;
}

// Smooth colour ramps, what JPEG is made for; the alpha bytes vary and must not matter.
Bitmap32 ramps(int width, int height) {
    Bitmap32 image(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The colour ramps must not wrap past 255, or a sharp edge would spoil the closeness
            // tests. At 64 x 48 the peaks are 4 * 63 = 252, 5 * 47 = 235 and 2 * 110 = 220; only
            // the alpha, x * y, wraps.
            image.setPixel(
                x, y,
                color32(static_cast<std::uint8_t>(x * y), static_cast<std::uint8_t>(4 * x),
                        static_cast<std::uint8_t>(5 * y), static_cast<std::uint8_t>(2 * (x + y))));
        }
    }
    return image;
}

int largestDifference(const Bytes& a, const Bytes& b) {
    int largest = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        // Bytes are promoted to int before the subtraction, so 10 - 250 is -240 and counts as 240
        // instead of wrapping round.
        largest = std::max(largest, std::abs(a[i] - b[i]));
    }
    return largest;
}

TEST(JpegWriter, WritesABaselineJfifWithChromaSubsampledTwoByTwo) {
    const fixtures::JpegFacts facts = fixtures::readJpegPlainly(encodeJpeg(ramps(37, 21)));
    EXPECT_EQ(facts.width, 37);
    EXPECT_EQ(facts.height, 21);
    EXPECT_EQ(facts.components, 3);
    EXPECT_TRUE(facts.jfif);
    EXPECT_FALSE(facts.progressive);
    // One pair per component: the first is sampled twice in each direction, the two chroma
    // components once, so a chroma sample covers 2 x 2 pixels.
    const std::vector<std::pair<int, int>> sampling = {{2, 2}, {1, 1}, {1, 1}};
    EXPECT_EQ(facts.sampling, sampling);
}

// The same file, byte for byte, as libjpeg called plainly on the colour bytes: so the
// quality scaling, the tables and every default are the library's, and alpha is ignored.
TEST(JpegWriter, WritesWhatLibjpegWritesFromTheRedGreenAndBlueBytes) {
    struct Case {
        int width, height, quality;
    };
    // With this subsampling a coded block covers 16 x 16 pixels, so the sizes fall below, exactly
    // on and across block edges. Qualities 1 and 100 are the ends of the accepted range.
    for (const Case c :
         {Case{1, 1, 95}, Case{37, 21, 95}, Case{300, 17, 50}, Case{16, 16, 100}, Case{9, 40, 1}}) {
        const Bitmap32 image = fixtures::randomImage(c.width, c.height, 11);
        EXPECT_EQ(encodeJpeg(image, c.quality),
                  fixtures::plainJpeg(rgbOf(image), c.width, c.height, JpegSamples::Rgb, c.quality))
            << c.width << " x " << c.height << " quality " << c.quality;
    }
    const Bitmap32 image = ramps(20, 10);
    EXPECT_EQ(encodeJpeg(image), fixtures::plainJpeg(rgbOf(image), 20, 10, JpegSamples::Rgb, 95))
        << "the default quality is 95";
}

// A bitmap kept as gray bytes is spread to colour rows in batches; the file stays the one
// libjpeg writes from its colour bytes, for heights on both sides of a batch.
TEST(JpegWriter, WritesAGrayBitmapAsItsColourBytes) {
    for (const auto& [width, height] : {std::pair{1, 1}, {37, 16}, {300, 17}, {9, 40}}) {
        const Bitmap32 random = fixtures::randomImage(width, height, 12);
        Bitmap32 gray = Bitmap32::gray(width, height, 0x00);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // One channel of a random image serves as the gray level, so neighbouring pixels
                // are unrelated and a misplaced row or column changes the file.
                gray.grayRow(y)[x] = greenOf(random.pixel(x, y));
            }
        }
        const Bytes expected =
            fixtures::plainJpeg(rgbOf(gray), width, height, JpegSamples::Rgb, 95);
        EXPECT_EQ(encodeJpeg(gray), expected) << width << " x " << height;
    }
}

TEST(JpegWriter, PixelsComeBackClose) {
    const Bitmap32 image = ramps(64, 48);
    const fixtures::JpegFacts facts = fixtures::readJpegPlainly(encodeJpeg(image));
    EXPECT_LE(largestDifference(facts.rgb, rgbOf(image)), 8);
}

TEST(JpegWriter, RefusesWhatItCannotEncode) {
    EXPECT_THROW(encodeJpeg(Bitmap32()), std::invalid_argument);
    EXPECT_THROW(encodeJpeg(Bitmap32(2, 2), 0), std::invalid_argument);
    EXPECT_THROW(encodeJpeg(Bitmap32(2, 2), 101), std::invalid_argument);
    // 65500 is libjpeg's own limit on either side, so 65501 is the first width refused. This error
    // is a runtime_error, unlike the invalid_argument above, and its message has to state the
    // limit.
    try {
        encodeJpeg(Bitmap32(65501, 1));
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("65500"), std::string::npos) << e.what();
    }
}

// Colour and gray files decode to what libjpeg's defaults give, with alpha 255; gray
// spreads equally over the three colours.
TEST(JpegSource, ReadsWhatLibjpegReads) {
    const Bitmap32 colours = ramps(37, 21);
    Bytes gray;
    for (const Color32 pixel : colours.pixels()) {
        gray.push_back(greenOf(pixel));
    }
    fixtures::TempFolder folder;
    // Each call overwrites the same file, decodes it and compares it with libjpeg's reading. The
    // size is fixed at 37 x 21, so the bytes passed in must encode an image of that size.
    const auto decodeBytes = [&folder](const Bytes& jpeg) {
        fixtures::writeBytes(folder / "in.jpg", jpeg);
        const Bitmap32 decoded = decodeJpeg((folder / "in.jpg").string());
        EXPECT_TRUE(fixtures::sameImage(
            decoded, opaqueFromRgb(fixtures::readJpegPlainly(jpeg).rgb, 37, 21)));
        return decoded;
    };
    decodeBytes(encodeJpeg(colours));

    const Bitmap32 fromGray = decodeBytes(fixtures::plainJpeg(gray, 37, 21, JpegSamples::Gray));
    Bytes levels;
    for (const Color32 pixel : fromGray.pixels()) {
        ASSERT_EQ(redOf(pixel), greenOf(pixel));
        ASSERT_EQ(blueOf(pixel), greenOf(pixel));
        levels.push_back(greenOf(pixel));
    }
    // The comparison with libjpeg shows the two readers agree; this one shows that the levels are
    // also near those encoded, within the loss JPEG causes.
    EXPECT_LE(largestDifference(levels, gray), 4);
}

TEST(JpegSource, RefusesCmyk) {
    fixtures::TempFolder folder;
    // CMYK takes four samples a pixel, hence 8 * 8 * 4 bytes.
    fixtures::writeBytes(folder / "cmyk.jpg",
                         fixtures::plainJpeg(Bytes(8 * 8 * 4, 0x40), 8, 8, JpegSamples::Cmyk));
    try {
        decodeJpeg((folder / "cmyk.jpg").string());
        FAIL() << "no error";
    } catch (const DecodeError& e) {
        EXPECT_STREQ(e.what(), "CMYK JPEG files are not supported");
    }
}

}  // namespace
}  // namespace pyrelume

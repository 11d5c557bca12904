/*
 * Checks the PNG encoders by reading their output with code that does not depend on them: libpng's
 * simplified reader for the pixels, a small chunk splitter for the file's structure, and zlib for
 * the compressed stream. Three encoders are covered: one told which channels to write, one that
 * picks the smallest fitting layout from the colours present, and one for 16-bit samples. Test
 * images come from seeded generators, so a failure repeats. Our own decoder is also run on some
 * files, as a pair check.
 */
#include "image/png_writer.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <functional>
#include <random>
#include <set>
#include <stdexcept>
#include <string>

#include "codec_fixtures.h"
#include "fixture_files.h"
#include "image/image16.h"
#include "image/png_source.h"
#include "test_images.h"

namespace pyrelume {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Each pixel is one 32-bit draw, alpha included, so nearly all pixels are translucent. A given
// seed yields the same image on every platform, since the standard fixes the output of mt19937.
Bitmap32 noiseImage(int width, int height, unsigned seed) {
    std::mt19937 random(seed);
    Bitmap32 image(width, height);
    for (Color32& pixel : image.pixels()) {
        pixel = static_cast<Color32>(random());
    }
    return image;
}

// Decodes with libpng's simplified reader, which knows nothing of our own decoder, into
// one Color32 per pixel.
Bitmap32 decodeIndependently(const Bytes& png) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) {
        ADD_FAILURE() << image.message;
        return {};
    }
    // The format has to be set between the two read calls: PNG_IMAGE_SIZE computes the buffer from
    // it, and libpng converts whatever the file holds to these four bytes a pixel.
    image.format = PNG_FORMAT_RGBA;
    Bytes rgba(PNG_IMAGE_SIZE(image));
    // The zero stride means rows packed without gaps, which the indexing by 4 * i below relies on.
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
        ADD_FAILURE() << image.message;
        return {};
    }
    Bitmap32 out(static_cast<int>(image.width), static_cast<int>(image.height));
    for (std::size_t i = 0; i < out.pixelCount(); ++i) {
        const std::uint8_t* p = &rgba[4 * i];
        out.pixels()[i] = color32(p[3], p[0], p[1], p[2]);
    }
    return out;
}

struct Chunk {
    std::string type;
    Bytes data;
};

// Splits a well-formed PNG into its chunks, starting after the 8-byte signature. A chunk is a
// 4-byte length, a 4-byte type, the data and a 4-byte CRC, so 12 bytes surround the data: a header
// with 13 data bytes at offset 8 puts the next chunk at 33. The CRC is skipped, not compared.
std::vector<Chunk> chunksOf(const Bytes& png) {
    std::vector<Chunk> chunks;
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::size_t length =
            (std::size_t{png[at]} << 24) | (png[at + 1] << 16) | (png[at + 2] << 8) | png[at + 3];
        chunks.push_back({std::string(png.begin() + at + 4, png.begin() + at + 8),
                          Bytes(png.begin() + at + 8, png.begin() + at + 8 + length)});
        at += 12 + length;
    }
    return chunks;
}

struct RoundTripCase {
    int width;
    int height;
    PngChannels channels;
};

TEST(PngWriter, RoundTripKeepsEveryByte) {
    // The 300 x 120 noise does not compress, so it spans several IDAT chunks.
    const RoundTripCase cases[] = {
        {1, 1, PngChannels::Rgb},    {1, 1, PngChannels::Rgba},    {37, 21, PngChannels::Rgb},
        {37, 21, PngChannels::Rgba}, {300, 120, PngChannels::Rgb}, {300, 120, PngChannels::Rgba},
        {1, 500, PngChannels::Rgba},
    };
    for (const RoundTripCase& c : cases) {
        const Bitmap32 image = noiseImage(c.width, c.height, 3);
        Bitmap32 expected = image;
        // Without an alpha channel in the file the reader fills in 255, so the noise's own alpha
        // must not be expected back.
        if (c.channels == PngChannels::Rgb) {
            for (Color32& pixel : expected.pixels()) {
                pixel = withAlpha(pixel, 255);
            }
        }
        EXPECT_EQ(decodeIndependently(encodePng(image, c.channels)), expected)
            << c.width << " x " << c.height << " alpha " << (c.channels == PngChannels::Rgba);
    }
}

TEST(PngWriter, OurDecoderReadsTheColoursBack) {
    const Bitmap32 image = noiseImage(37, 21, 4);
    const Bytes png = encodePng(image, PngChannels::Rgba);
    fixtures::TempFolder folder;
    fixtures::writeBytes(folder / "out.png", png);
    // The alpha is in the file this time, but our decoder returns opaque pixels whatever the file
    // says.
    Bitmap32 expected = image;
    for (Color32& pixel : expected.pixels()) {
        pixel = withAlpha(pixel, 255);
    }
    EXPECT_EQ(decodePng((folder / "out.png").string()), expected);
}

TEST(PngWriter, WritesOnlyHeaderDataAndEnd) {
    for (const PngChannels channels : {PngChannels::Rgb, PngChannels::Rgba}) {
        const std::vector<Chunk> chunks = chunksOf(encodePng(noiseImage(300, 120, 5), channels));
        // Four chunks mean a header, at least two IDAT and the end, so the loop below really sees
        // a split stream.
        ASSERT_GE(chunks.size(), 4u) << "expected several IDAT chunks";
        EXPECT_EQ(chunks.front().type, "IHDR");
        EXPECT_EQ(chunks.back().type, "IEND");
        for (std::size_t i = 1; i + 1 < chunks.size(); ++i) {
            EXPECT_EQ(chunks[i].type, "IDAT") << i;
        }
        const Bytes& header = chunks.front().data;
        ASSERT_EQ(header.size(), 13u);
        EXPECT_EQ(header[8], 8) << "bit depth";
        EXPECT_EQ(header[9], channels == PngChannels::Rgba ? 6 : 2) << "colour type";
        EXPECT_EQ(header[12], 0) << "interlace";
    }
}

TEST(PngWriter, RefusesAnEmptyImage) {
    EXPECT_THROW(encodePng(Bitmap32(), PngChannels::Rgb), std::invalid_argument);
}

// 37 x 21 pixels cycling through `count` distinct colours, so every colour appears and
// rows of packed indexes end inside a byte.
Bitmap32 cycling(int count, const std::function<Color32(int)>& colour) {
    Bitmap32 image(37, 21);
    for (std::size_t i = 0; i < image.pixelCount(); ++i) {
        // There are 777 pixels, so every colour appears as long as count is between 1 and 777.
        image.pixels()[i] = colour(static_cast<int>(i % count));
    }
    return image;
}

// Gives a different opaque colour for each k from 0 to 511. Red alone repeats after 256 steps, as
// does green, so blue tells the halves apart: k = 0 is (0, 0, 0) and k = 256 is (0, 0, 128).
Color32 distinct(int k) {
    return color32(255, static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(7 * k),
                   static_cast<std::uint8_t>(k / 256 * 0x80));
}

Bitmap32 opaqueColours(int count) {
    return cycling(count, distinct);
}

// An image with the colour type and bit depth its content must lead to, as the numbers stand in
// the PNG header.
struct ContentCase {
    const char* name;
    Bitmap32 image;
    int colourType;
    int bitDepth;
};

void PrintTo(const ContentCase& c, std::ostream* out) {
    *out << c.name;
}

std::vector<ContentCase> contentCases() {
    const auto grayRamp = [](int k) { return fixtures::grey(static_cast<std::uint8_t>(k), 255); };
    Bitmap32 grayOneTranslucent = cycling(256, grayRamp);
    // This is the very last pixel, so the choice of layout cannot be made before the whole image
    // has been looked at.
    grayOneTranslucent.setPixel(36, 20, fixtures::grey(9, 254));
    Bitmap32 twoColoursOneTranslucent = opaqueColours(2);
    twoColoursOneTranslucent.setPixel(5, 5, withAlpha(distinct(1), 0));
    Bitmap32 opaqueNoise = fixtures::randomImage(37, 21, 12);
    for (Color32& pixel : opaqueNoise.pixels()) {
        pixel = withAlpha(pixel, 255);
    }
    // Opaque images get a palette (type 3) of the least depth that holds their colours: 2 colours
    // fit 1 bit, 4 fit 2, 16 fit 4 and 256 fit 8, while 257 need RGB (type 2). Any translucency
    // rules the palette out, even for three colours, and leaves gray with alpha (4) or RGB with
    // alpha (6). Opaque gray also goes to the palette.
    return {
        {"OneColour", opaqueColours(1), 3, 1},
        {"TwoColours", opaqueColours(2), 3, 1},
        {"ThreeColours", opaqueColours(3), 3, 2},
        {"FourColours", opaqueColours(4), 3, 2},
        {"FiveColours", opaqueColours(5), 3, 4},
        {"SixteenColours", opaqueColours(16), 3, 4},
        {"SeventeenColours", opaqueColours(17), 3, 8},
        {"EveryGrayLevel", cycling(256, grayRamp), 3, 8},
        {"TwoHundredFiftySixColours", opaqueColours(256), 3, 8},
        {"TwoHundredFiftySevenColours", opaqueColours(257), 2, 8},
        {"OpaqueNoise", opaqueNoise, 2, 8},
        {"GrayWithOneTranslucentPixel", grayOneTranslucent, 4, 8},
        {"TransparentGray", cycling(3, [](int k) { return fixtures::grey(k * 100, 0); }), 4, 8},
        {"TwoColoursWithOneTranslucent", twoColoursOneTranslucent, 6, 8},
        {"ColoursWithAlpha", fixtures::randomImage(37, 21, 13), 6, 8},
    };
}

class PngByContent : public ::testing::TestWithParam<ContentCase> {};

TEST_P(PngByContent, ChoosesTheLayoutAndKeepsEveryPixel) {
    const ContentCase& c = GetParam();
    const Bytes png = encodePngByContent(c.image);
    const std::vector<Chunk> chunks = chunksOf(png);
    ASSERT_FALSE(chunks.empty());
    EXPECT_EQ(chunks.front().data[9], c.colourType) << "colour type";
    EXPECT_EQ(chunks.front().data[8], c.bitDepth) << "bit depth";
    const bool indexed = c.colourType == 3;
    EXPECT_EQ(chunks[1].type, indexed ? "PLTE" : "IDAT");
    if (indexed) {
        // The set counts distinct pixels, and a palette entry takes three bytes, so unused or
        // duplicate entries would make the chunk too long.
        std::set<Color32> colours(c.image.pixels().begin(), c.image.pixels().end());
        EXPECT_EQ(chunks[1].data.size(), 3 * colours.size()) << "one palette entry per colour";
    }
    EXPECT_TRUE(fixtures::sameImage(decodeIndependently(png), c.image));
}

INSTANTIATE_TEST_SUITE_P(EveryRowOfTheTable, PngByContent, ::testing::ValuesIn(contentCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PngByContent, RefusesAnEmptyImage) {
    EXPECT_THROW(encodePngByContent(Bitmap32()), std::invalid_argument);
}

// Rows of several MiB are deflated in pieces on every core and joined into one stream: zlib
// itself must read that stream whole, its checksum too, and libpng every sample back.
TEST(PngWriter16, RowsDeflatedInPiecesMakeOneStreamEveryReaderTakes) {
    struct Case {
        const char* name;
        int channels;
        std::function<std::uint16_t(std::size_t, std::mt19937&)> sample;
    };
    const std::vector<Case> cases = {
        {"noise", 3, [](std::size_t, std::mt19937& random) { return std::uint16_t(random()); }},
        {"ramp", 1, [](std::size_t i, std::mt19937&) { return std::uint16_t(i / 7); }},
        {"flat with noisy bands", 3,
         [](std::size_t i, std::mt19937& random) {
             // Bands of 300000 samples alternate between constant and random, so pieces of the
             // same image compress to very different lengths and joining them cannot rely on equal
             // sizes.
             return std::uint16_t(i / 300000 % 2 == 0 ? 0x1234 : random() & 0x0FFF);
         }},
    };
    fixtures::TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Image16 image(1536, 1032, c.channels);
        std::mt19937 random(7);
        for (std::size_t i = 0; i < image.samples().size(); ++i) {
            image.samples()[i] = c.sample(i, random);
        }
        const Bytes png = encodePng16(image);

        Bytes stream;
        // PNG treats the data of all IDAT chunks as one zlib stream, cut at arbitrary points, so
        // it is joined before zlib sees it.
        for (const Chunk& chunk : chunksOf(png)) {
            if (chunk.type == "IDAT") {
                stream.insert(stream.end(), chunk.data.begin(), chunk.data.end());
            }
        }
        // Each row starts with one filter byte, followed by two bytes a sample: with three
        // channels 1 + 1536 * 3 * 2 = 9217.
        const std::size_t rowBytes = 1 + std::size_t{1536} * c.channels * 2;
        // One byte more than the rows need, so a stream that holds too much shows up in the length
        // instead of just filling the buffer.
        Bytes rows(rowBytes * 1032 + 1);
        // Goes in as the buffer's capacity and comes out as the number of bytes unpacked.
        uLongf length = rows.size();
        EXPECT_EQ(uncompress(rows.data(), &length, stream.data(), stream.size()), Z_OK);
        EXPECT_EQ(length, rowBytes * 1032);

        const auto path = folder / "pieces.png";
        fixtures::writeBytes(path, png);
        EXPECT_EQ(decodePng16(path.string()), image);
    }
}

}  // namespace
}  // namespace pyrelume

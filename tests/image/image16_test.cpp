/*
 * Covers the full-depth path: the 16-bit raster, its writers for TIFF, PNG and FITS, and
 * decodeSource16, which reads their files back. rampImage supplies repeatable samples, the writers
 * store them, and the result must equal the start; readWithLibtiff reads the TIFF a second way, so
 * that a mistake shared by writer and decoder cannot hide. An 8-bit source travels as multiples of
 * 257, which is what allows it to be stored in 8 bits without loss. Other tests look at the FITS
 * header text, at PNG layouts made by the fixtures, and at input that must be refused.
 */
#include "image/image16.h"

#include <fitsio.h>
#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <memory>

#include "codec_fixtures.h"
#include "fixture_files.h"
#include "image/errors.h"
#include "image/png_source.h"
#include "image/result_facts.h"
#include "image/source16.h"
#include "image/writer16.h"

namespace pyrelume {
namespace {

// Despite the name this yields noise, from a generator with a fixed start, so equal arguments give
// equal pictures.
Image16 rampImage(int width, int height, int channels, int sourceBits) {
    Image16 image(width, height, channels);
    image.setSourceBits(sourceBits);
    std::uint32_t state = 12345;
    for (std::uint16_t& sample : image.samples()) {
        state = state * 1103515245u + 12345u;
        // The upper half of the state is used because the low bits of such a generator repeat
        // after short periods.
        const auto value = static_cast<std::uint16_t>(state >> 16);
        // An 8-bit source may hold only multiples of 257, such as 0x1212 for 0x12; other values
        // would be lost in an 8-bit file.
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

// Two channels are refused whatever the size; 100000 x 100000 would be 10^10 samples, more than a
// 32-bit count can hold.
TEST(Image16, RefusesOtherChannelCountsAndOversizedRasters) {
    EXPECT_THROW(Image16(2, 2, 2), std::invalid_argument);
    EXPECT_THROW(Image16(100000, 100000, 1), ImageSizeError);
}

struct RoundTripCase {
    const char* name;
    int channels;
    // 8 or 16; rampImage limits its samples to 8-bit levels only for 8.
    int sourceBits;
    int width = 53;
    int height = 29;
};

// The file as libtiff's own decoding reads it (its zlib, its predictor), 8-bit samples
// widened by 257; deflate with the horizontal predictor expected.
Image16 readWithLibtiff(const std::filesystem::path& path) {
    const std::unique_ptr<TIFF, decltype(&TIFFClose)> tif(TIFFOpen(path.c_str(), "r"), TIFFClose);
    // TIFFGetField writes through untyped arguments, so these widths must match what libtiff
    // stores for each tag.
    std::uint32_t width = 0, height = 0;
    std::uint16_t channels = 0, bits = 0, compression = 0, predictor = 0;
    TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height);
    TIFFGetField(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &channels);
    TIFFGetField(tif.get(), TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetField(tif.get(), TIFFTAG_COMPRESSION, &compression);
    TIFFGetField(tif.get(), TIFFTAG_PREDICTOR, &predictor);
    EXPECT_EQ(compression, COMPRESSION_ADOBE_DEFLATE);
    EXPECT_EQ(predictor, PREDICTOR_HORIZONTAL);
    Image16 image(static_cast<int>(width), static_cast<int>(height), channels);
    image.setSourceBits(bits);
    // The scanline size is in bytes but counts 16-bit elements here, so the buffer is larger than
    // the row needs. The element type keeps 16-bit samples aligned.
    std::vector<std::uint16_t> row(static_cast<std::size_t>(TIFFScanlineSize64(tif.get())));
    const std::size_t samples = std::size_t{width} * channels;
    // Rows are read in ascending order, since libtiff cannot jump freely within a compressed
    // strip.
    for (std::uint32_t y = 0; y < height; ++y) {
        EXPECT_EQ(TIFFReadScanline(tif.get(), row.data(), y, 0), 1) << "row " << y;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(row.data());
        for (std::size_t i = 0; i < samples; ++i) {
            // An 8-bit row is read through the byte pointer, as two samples share each element of
            // the buffer.
            image.row(static_cast<int>(y))[i] =
                bits == 16 ? row[i] : static_cast<std::uint16_t>(bytes[i] * 257);
        }
    }
    return image;
}

class Image16RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// What is written is read back sample for sample, and an 8-bit source stays 8-bit.
TEST_P(Image16RoundTrip, WritersKeepEverySample) {
    const RoundTripCase& c = GetParam();
    const Image16 image = rampImage(c.width, c.height, c.channels, c.sourceBits);
    fixtures::TempFolder folder;
    writeTiff16(folder / "result.tif", image);
    writePng16(folder / "result.png", image);
    writeFits16(folder / "result.fits", image);
    writeFitsFloat(folder / "floats.fits", image);
    EXPECT_EQ(decodeSource16((folder / "result.tif").string()), image);
    EXPECT_EQ(decodeSource16((folder / "result.fits").string()), image);
    // Floats from 0 to 1 hold every 16-bit level; an 8-bit source's among them.
    EXPECT_TRUE(std::ranges::equal(decodeSource16((folder / "floats.fits").string()).samples(),
                                   image.samples()));
    EXPECT_EQ(readWithLibtiff(folder / "result.tif"), image);
    EXPECT_EQ(decodeSource16((folder / "result.png").string()), image);
    if (c.sourceBits == 8) {
        const std::size_t pixels = static_cast<std::size_t>(c.width) * c.height;
        // Allows 1.5 bytes a sample, between the 1 byte of 8-bit storage and the 2 of 16-bit
        // storage before compression: 53 x 29 gray pixels must stay under 2305 bytes.
        EXPECT_LT(fixtures::readBytes(folder / "result.png").size(), pixels * c.channels * 3 / 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, Image16RoundTrip,
                         ::testing::Values(RoundTripCase{"Gray16", 1, 16},
                                           RoundTripCase{"Rgb16", 3, 16},
                                           RoundTripCase{"Gray8", 1, 8},
                                           RoundTripCase{"Rgb8", 3, 8},
                                           // Strips compressed apart and put back in order.
                                           RoundTripCase{"Rgb16InManyStrips", 3, 16, 1500, 90},
                                           RoundTripCase{"Gray8InManyStrips", 1, 8, 9000, 70}),
                         [](const auto& info) { return std::string(info.param.name); });

// The folder must be empty at the end, so neither a partial result nor a temporary file may remain
// after the exception.
TEST(Image16, WritingAnEmptyImageFailsAndLeavesNoFile) {
    fixtures::TempFolder folder;
    EXPECT_THROW(writeTiff16(folder / "empty.tif", Image16()), WriteError);
    EXPECT_THROW(writePng16(folder / "empty.png", Image16()), WriteError);
    EXPECT_THROW(writeFits16(folder / "empty.fits", Image16()), WriteError);
    EXPECT_THROW(writeFitsFloat(folder / "empty.fits", Image16()), WriteError);
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

// A person's words are kept whole in a FITS header however many quotes they hold, each of
// which a card doubles: the longest ones go on in CONTINUE cards, cut between characters.
TEST(Image16, FitsKeepsTheObservationsWordsWhole) {
    // A card has room for 68 characters between its quotes. 34 quotes double to exactly 68, while
    // 35 need 70 and must go on in another card. Where a card continues, the & takes one place and
    // leaves 67, an odd number, so a cut made by length alone would split a doubled quote; the
    // leading "a" shifts the pairs by one and tests the other alignment.
    const Observation observations[] = {
        {.instrument = "Lunt 60",
         .observer = "Sean O'Brien's and Ma'ry's",
         .site = "St. John's College Obs., O'Higgins St. 12, Dublin, Ireland - Dome 2"},
        {.instrument = std::string(68, '\''),
         .observer = std::string(34, '\''),
         .site = std::string(35, '\'')},
        {.instrument = std::string(65, '\''),
         .observer = std::string(67, '\''),
         .site = "a" + std::string(66, '\'') + "b"},
    };
    fixtures::TempFolder folder;
    const Image16 image = rampImage(6, 4, 1, 16);
    for (const Observation& observation : observations) {
        const std::pair<const char*, std::string> keys[] = {{"INSTRUME", observation.instrument},
                                                            {"OBSERVER", observation.observer},
                                                            {"OBSERVAT", observation.site}};
        // From the second observation on, both files already exist, so the writers have to replace
        // them.
        writeFits16(folder / "result.fits", image, {.observation = observation});
        writeFitsFloat(folder / "floats.fits", image, {.observation = observation});
        for (const char* name : {"result.fits", "floats.fits"}) {
            fitsfile* fits = nullptr;
            // CFITSIO functions do nothing once the status is nonzero, so after a first failure
            // the later keys fail too.
            int status = 0;
            // Takes the path literally, without CFITSIO's extended file name syntax.
            ASSERT_EQ(fits_open_diskfile(&fits, (folder / name).c_str(), READONLY, &status), 0);
            for (const auto& [key, words] : keys) {
                char* value = nullptr;
                // Joins the CONTINUE cards, turns doubled quotes back into single ones and
                // allocates the result, which is why it is freed below.
                fits_read_key_longstr(fits, key, &value, nullptr, &status);
                EXPECT_EQ(status, 0) << name << " " << key;
                EXPECT_EQ(value ? std::string(value) : "", words) << name << " " << key;
                fits_free_memory(value, &status);
            }
            fits_close_file(fits, &status);
            // The extra header cards must not disturb the pixels that follow them.
            EXPECT_EQ(decodeSource16((folder / name).string()), image) << name;
        }
    }
}

// Gray, palette and low-depth PNGs at full depth, with no gamma even when the file has one.
TEST(Image16, PngSamplesAtFullDepth) {
    fixtures::TempFolder folder;
    fixtures::PngFixture gray;
    gray.width = 3;
    gray.height = 1;
    gray.gama = 45455;
    // The two bytes of 0x1234 differ, so swapped bytes or a lost low byte would show, as would a
    // gamma correction.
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
    // Samples are palette indexes: entry 1, which is 40, 50, 60, comes first and entry 0 second.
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
    // With Adam7 interlacing, the four pixels of this row arrive in passes 1, 4 and 6, so the
    // decoder has to put them back in place.
    twoBit.interlaced = true;
    // Two bits have 3 steps of 85 up to 255, so sample 1 becomes 85 * 257 = 21845 and sample 3
    // becomes 65535.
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
    // The extension is accepted here, but three bytes are fewer than the 8 of a TIFF header.
    fixtures::writeBytes(folder / "frame.tif", {1, 2, 3});
    EXPECT_THROW(decodeSource16((folder / "frame.tif").string()), DecodeError);
}

}  // namespace
}  // namespace pyrelume

/*
 * Writes small FITS files into a temporary folder, decodes them and compares the pixels with
 * levels worked out by hand or with what another file gives. Integers of 8 and 16 bits are held to
 * a fixed scale, while floats and wider integers are stretched from their own minimum to their own
 * maximum. The table-driven cases get the actual picture from decodeFixture and the expected one
 * from imageOf; tests that need both depths or altered bytes keep a folder of their own. Sample
 * values are listed in file order: along a row, then row by row, then plane by plane.
 */
#include "image/fits_source.h"

#include <fitsio.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <utility>

#include "codec_fixtures.h"
#include "fits_fixture.h"
#include "fixture_files.h"
#include "image/errors.h"
#include "image/tiff_source.h"
#include "test_images.h"

namespace pyrelume {
namespace {

using fixtures::FitsFixture;
using fixtures::sameImage;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The decoded picture is returned by value, so it outlives the folder, which goes out of scope on
// return.
Bitmap32 decodeFixture(const FitsFixture& fits) {
    fixtures::TempFolder folder;
    fixtures::writeFits(folder / "image.fits", fits);
    return decodeFits((folder / "image.fits").string());
}

// The height follows from the pixel count, so that count must be a multiple of the width: 8 pixels
// at width 4 make 2 rows, but 5 pixels at width 2 would make room for 4 and the copy would run
// past the end.
Bitmap32 imageOf(int width, const std::vector<Color32>& pixels) {
    Bitmap32 image(width, static_cast<int>(pixels.size()) / width);
    std::copy(pixels.begin(), pixels.end(), image.pixels().begin());
    return image;
}

// 8- and 16-bit integer data follows the TIFF rules to the bit, row order included.
TEST(FitsSource, IntegerImagesDecodeAsTheSameTiff) {
    for (const auto& [bitpix, bits] : {std::pair{BYTE_IMG, 8}, std::pair{USHORT_IMG, 16}}) {
        SCOPED_TRACE(bits);
        // Unequal sides make swapped axes show up, and a TIFF of the same samples serves as the
        // reference.
        const int width = 37, height = 21;
        const std::vector<std::uint16_t> samples = fixtures::testSamples(width * height, bits, 7);
        fixtures::TempFolder folder;
        fixtures::writeGrayTiff(folder / "image.tif", width, height, bits, samples);
        fixtures::writeFits(folder / "image.fits",
                            {bitpix, {width, height}, {samples.begin(), samples.end()}});
        const Bitmap32 decoded = decodeFits((folder / "image.fits").string());
        EXPECT_TRUE(sameImage(decoded, decodeTiff((folder / "image.tif").string())));
        EXPECT_TRUE(decoded.isGray()) << "gray is kept one byte a pixel";
        EXPECT_EQ(decodeFits16((folder / "image.fits").string()),
                  decodeTiff16((folder / "image.tif").string()));
    }
}

TEST(FitsSource, FloatsFillTheSixteenBitsFromTheirOwnRange) {
    fixtures::TempFolder folder;
    // The NaN must stay out of the search for the range, which is -1 to 3 here; it then becomes 0
    // itself.
    fixtures::writeFits(folder / "float.fits", {-32, {4, 1}, {-1.0, 0.5, kNaN, 3.0}});
    const Image16 image = decodeFits16((folder / "float.fits").string());
    ASSERT_EQ(image.channels(), 1);
    EXPECT_EQ(image.sourceBits(), 16);
    // (0.5 + 1) / 4 of 65535 is 24575.6, truncated like the 8-bit rule.
    EXPECT_EQ(std::vector<std::uint16_t>(image.samples().begin(), image.samples().end()),
              (std::vector<std::uint16_t>{0, 24575, 0, 65535}));
}

// The 8- and 16-bit integer cases are not stretched: negative values stop at 0 and 32767 gives
// 32767 * 255 / 65535, cut to 127. A flat picture has no range to stretch, so its levels are 0.
struct ValueCase {
    const char* name;
    int bitpix;
    int width;  // the values fill as many rows as they need
    std::vector<double> values;
    // One gray level for each entry of values, in the same order.
    std::vector<std::uint8_t> levels;
};

// Stretched data has its minimum -2 in the first row and its maximum 6 in the second, so
// 0 gives 2/8 of 255 (63), 1 gives 3/8 (95) and 2 gives 4/8 (127); NaN and infinities are
// undefined pixels and give 0.
const ValueCase kValueCases[] = {
    {"SignedBytesWithoutOffset", SBYTE_IMG, 4, {-128, -1, 0, 127}, {0, 0, 0, 127}},
    {"Signed16WithoutOffset", SHORT_IMG, 3, {-32768, -1, 0, 257, 32767, 1}, {0, 0, 0, 1, 127, 0}},
    {"Float32", FLOAT_IMG, 4, {0, -2, kNaN, 2, 1, 6, kInf, -kInf}, {63, 0, 0, 127, 95, 255, 0, 0}},
    {"Float64", DOUBLE_IMG, 4, {0, -2, kNaN, 2, 1, 6, kInf, -kInf}, {63, 0, 0, 127, 95, 255, 0, 0}},
    {"Integer32", LONG_IMG, 3, {0, -2, 2, 1, 6, 6}, {63, 0, 127, 95, 255, 255}},
    {"Integer64", LONGLONG_IMG, 3, {0, -2, 2, 1, 6, 6}, {63, 0, 127, 95, 255, 255}},
    {"FlatFloat", FLOAT_IMG, 2, {3.5, 3.5, 3.5, 3.5}, {0, 0, 0, 0}},
    {"FlatFloatWithNaN", FLOAT_IMG, 2, {3.5, kNaN}, {0, 0}},
    {"OnlyNaN", FLOAT_IMG, 2, {kNaN, kNaN}, {0, 0}},
};

// GoogleTest finds this overload through the type's namespace and prints the name in place of the
// raw bytes of the struct.
void PrintTo(const ValueCase& c, std::ostream* out) {
    *out << c.name;
}

class FitsValues : public ::testing::TestWithParam<ValueCase> {};

TEST_P(FitsValues, GiveGrayLevels) {
    const ValueCase& c = GetParam();
    // The division must leave no remainder, or the axes would not cover the values: 8 values at
    // width 4 give 2 rows.
    const long height = static_cast<long>(c.values.size()) / c.width;
    std::vector<Color32> expected;
    for (std::uint8_t level : c.levels) {
        expected.push_back(color32(255, level, level, level));
    }
    EXPECT_TRUE(sameImage(decodeFixture({c.bitpix, {c.width, height}, c.values}),
                          imageOf(c.width, expected)));
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(AllCases, FitsValues, ::testing::ValuesIn(kValueCases),
                         [](const auto& info) { return std::string(info.param.name); });

// 2 x 2 pixels; planes red, green and blue.
TEST(FitsSource, CubeOfThreePlanesIsRedGreenBlue) {
    // Values run through the whole red plane before green begins, so pixel 0 takes entries 0, 4
    // and 8. In the float case 0 gives 1/8 of 255, cut to 31; if red were stretched alone, from -1
    // to 0, its zeros would give 255 instead.
    const struct {
        int bitpix;
        std::vector<double> values;
        std::vector<Color32> pixels;
    } cases[] = {
        {BYTE_IMG,
         {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120},
         {color32(255, 10, 50, 90), color32(255, 20, 60, 100), color32(255, 30, 70, 110),
          color32(255, 40, 80, 120)}},
        {USHORT_IMG,
         {0, 257, 514, 65535, 65535, 0, 0, 257, 1000, 2000, 3000, 4000},
         {color32(255, 0, 255, 3), color32(255, 1, 0, 7), color32(255, 2, 0, 11),
          color32(255, 255, 1, 15)}},
        // One stretch for all planes: the minimum -1 is red, the maximum 7 blue.
        {FLOAT_IMG,
         {-1, 0, 0, 0, 0, 1, 3, 0, 0, 0, 0, 7},
         {color32(255, 0, 31, 31), color32(255, 31, 63, 31), color32(255, 31, 127, 31),
          color32(255, 31, 31, 255)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bitpix);
        EXPECT_TRUE(
            sameImage(decodeFixture({c.bitpix, {2, 2, 3}, c.values}), imageOf(2, c.pixels)));
    }
}

// The picture may follow a primary HDU that holds only keywords, or carry axes of length 1
// after the second; it reads the same.
TEST(FitsSource, FindsThePictureWhereverItSits) {
    // The largest value is 44 * 1000, which still fits 16 bits.
    std::vector<double> values(5 * 3 * 3);
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = static_cast<double>(i * 1000);
    }
    // The gray picture is the first plane of the colour one, 15 of the 45 values.
    const FitsFixture gray{USHORT_IMG, {5, 3}, {values.begin(), values.begin() + 15}};
    const FitsFixture rgb{USHORT_IMG, {5, 3, 3}, values};
    FitsFixture grayInExtension = gray, rgbInExtension = rgb;
    grayInExtension.inExtension = rgbInExtension.inExtension = true;
    FitsFixture grayPlane = gray, rgbWithTrailingAxes = rgb;
    // A third axis of length 1 must still mean gray; only a length of 3 makes colour here.
    grayPlane.axes = {5, 3, 1};
    rgbWithTrailingAxes.axes = {5, 3, 3, 1, 1};

    const Bitmap32 grayImage = decodeFixture(gray), rgbImage = decodeFixture(rgb);
    EXPECT_EQ(grayImage.pixel(4, 2), color32(255, 54, 54, 54));  // 14000 * 255 / 65535
    // The last pixel is entry 14 of each plane, thus 14000, 29000 and 44000, which scale to 54,
    // 112 and 171 after truncation.
    EXPECT_EQ(rgbImage.pixel(4, 2), color32(255, 54, 112, 171));
    EXPECT_TRUE(sameImage(decodeFixture(grayInExtension), grayImage));
    EXPECT_TRUE(sameImage(decodeFixture(grayPlane), grayImage));
    EXPECT_TRUE(sameImage(decodeFixture(rgbInExtension), rgbImage));
    EXPECT_TRUE(sameImage(decodeFixture(rgbWithTrailingAxes), rgbImage));
}

struct UnpaddedCase {
    const char* name;
    int bitpix;
    // Must agree with bitpix, because the test computes the end of the pixels from it.
    std::size_t sampleBytes;
    // Either 1 or 3: the test adds a third axis only for 3.
    int planes;
    bool inExtension;
};

// These names go only into the trace, so unlike those of kValueCases they may contain spaces and
// dashes.
const UnpaddedCase kUnpaddedCases[] = {
    {"8-bit", BYTE_IMG, 1, 1, false},
    {"16-bit", USHORT_IMG, 2, 1, false},
    {"float", FLOAT_IMG, 4, 1, false},
    {"16-bit in an extension", USHORT_IMG, 2, 1, true},
    {"16-bit red, green, blue", USHORT_IMG, 2, 3, false},
};

// Many writers leave out the padding of the last 2880-byte block after the pixels: such a
// file is read as the padded one. A file short of a pixel byte is refused as truncated.
TEST(FitsSource, ReadsAFileWithoutItsLastPaddingButNotOneWithoutAPixelByte) {
    for (const UnpaddedCase& c : kUnpaddedCases) {
        SCOPED_TRACE(c.name);
        const long width = 37, height = 21;  // no whole number of blocks in any sample size
        // Samples of 8 bits fit every sample type in the table.
        const std::vector<std::uint16_t> samples =
            fixtures::testSamples(static_cast<std::size_t>(width * height * c.planes), 8, 3);
        FitsFixture fits{c.bitpix, {width, height}, {samples.begin(), samples.end()}};
        if (c.planes == 3) {
            fits.axes.push_back(3);
        }
        fits.inExtension = c.inExtension;
        fixtures::TempFolder folder;
        const auto padded = folder / "padded.fits";
        fixtures::writeFits(padded, fits);
        const std::vector<std::uint8_t> bytes = fixtures::readBytes(padded);
        const std::size_t dataBytes = samples.size() * c.sampleBytes;
        // With whole blocks there would be no padding to cut off, and the comparison below would
        // prove nothing.
        ASSERT_NE(dataBytes % 2880, 0u);
        // Subtracting the data size, rounded up to whole blocks, from the file size finds where
        // the data starts; this needs the picture to be the last thing in the file. For floats,
        // 777 samples take 3108 bytes, which fill 5760 with padding, so 2652 bytes are cut.
        const std::size_t pixelsEnd = bytes.size() - (dataBytes + 2879) / 2880 * 2880 + dataBytes;
        // Writes the first bytes of the padded file under a name that carries the size, so that
        // one cut does not overwrite another.
        const auto cut = [&](std::size_t size) {
            const auto path = folder / ("cut-" + std::to_string(size) + ".fits");
            fixtures::writeBytes(path, {bytes.begin(), bytes.begin() + size});
            return path.string();
        };

        const std::string unpadded = cut(pixelsEnd);
        EXPECT_TRUE(sameImage(decodeFits(unpadded), decodeFits(padded.string())));
        EXPECT_EQ(decodeFits16(unpadded), decodeFits16(padded.string()));
        // Caught by hand because the message matters too; an exception of another type leaves the
        // test and fails it.
        try {
            decodeFits(cut(pixelsEnd - 1));
            ADD_FAILURE() << "a file short of a pixel byte was read";
        } catch (const DecodeError& error) {
            // Both numbers count from the start of the file, headers included, not from the start
            // of the data.
            EXPECT_EQ(std::string(error.what()), "the FITS image data is truncated: the file has " +
                                                     std::to_string(pixelsEnd - 1) + " of " +
                                                     std::to_string(pixelsEnd) + " bytes");
        }
    }
}

// Either axis may be the zero one, and neither is an error, for integers or for floats, where
// there is no value to take a range from.
TEST(FitsSource, AxisOfLengthZeroGivesAnEmptyImage) {
    EXPECT_TRUE(decodeFixture({USHORT_IMG, {0, 3}, {}}).empty());
    EXPECT_TRUE(decodeFixture({FLOAT_IMG, {5, 0}, {}}).empty());
}

}  // namespace
}  // namespace pyrelume

// Checks the palette strips and planet pictures the build writes beside the executables.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "image/bitmap32.h"
#include "image/png_source.h"

namespace pyrelume {
namespace {

// Reads pictures from the build's binary folder and checks them pixel by pixel. The strip tests go
// through readStrip, which parses the BMP bytes by hand and reduces each row to one colour in a
// table indexed by gray; the tests then compare those colours directly or by luma. The planet
// tests decode a PNG and compare each pixel's alpha with its distance from the centre of the
// ellipse that fills the picture. Tests share no state: each reads its files afresh.
std::string besideExecutables(const std::string& name) {
    return std::string(PYRELUME_BIN_DIR) + "/" + name;
}

using StripColours = std::array<Color32, 256>;

// Goes from the highest byte down, so bytes 36 00 00 00 (hex) give 54. It does no bounds check:
// the caller must make sure that at + size lies within bytes, and size may be at most 4.
std::uint32_t littleEndian(const std::vector<std::uint8_t>& bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value = (value << 8) | bytes[at + i];
    }
    return value;
}

// Reads a strip as a plain 24-bit BMP of 256 rows, stored bottom up, and gives the colour
// of each gray value; every column must hold the same colours.
::testing::AssertionResult readStrip(const std::string& name, StripColours& byGray) {
    std::ifstream file(besideExecutables(name), std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
    // 54 bytes are the 14-byte file header plus the 40-byte info header, so every field read below
    // lies inside the vector.
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') {
        return ::testing::AssertionFailure() << name << " is missing or not a BMP";
    }
    const std::uint32_t offset = littleEndian(bytes, 10, 4);
    const std::uint32_t headerSize = littleEndian(bytes, 14, 4);
    const std::uint32_t width = littleEndian(bytes, 18, 4);
    const std::uint32_t height = littleEndian(bytes, 22, 4);
    const std::uint32_t bitsPerPixel = littleEndian(bytes, 28, 2);
    const std::uint32_t compression = littleEndian(bytes, 30, 4);
    // Height is read unsigned, so a BMP stored top down, whose height is negative, fails here too;
    // the message casts it back to show the sign.
    if (headerSize != 40 || bitsPerPixel != 24 || compression != 0 || height != 256 || width == 0 ||
        width > 4096) {
        return ::testing::AssertionFailure()
               << name << ": header " << headerSize << ", " << bitsPerPixel << " bits, compression "
               << compression << ", " << width << " x " << static_cast<std::int32_t>(height);
    }
    // BMP rows are padded to a multiple of 4 bytes: 10 pixels take 30 bytes, stored as 32.
    const std::size_t rowSize = (width * 3 + 3) / 4 * 4;
    // An exact match puts the end of the last row at the end of the file, which keeps the row
    // reads below in range.
    if (littleEndian(bytes, 2, 4) != bytes.size() || offset + rowSize * height != bytes.size()) {
        return ::testing::AssertionFailure() << name << ": sizes disagree with the file's length";
    }
    for (std::size_t gray = 0; gray < 256; ++gray) {
        const std::uint8_t* row = bytes.data() + offset + gray * rowSize;
        // BMP stores blue first, so row[2] is red.
        byGray[gray] = color32(255, row[2], row[1], row[0]);
        for (std::size_t x = 1; x < width; ++x) {
            if (!std::equal(row, row + 3, row + 3 * x)) {
                return ::testing::AssertionFailure()
                       << name << ": column " << x << " differs in the row of gray " << gray;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// The weights add up to 1000, so the result is 1000 times a 0 to 255 level and comparisons stay in
// exact integers.
int luma(Color32 c) {
    return 299 * redOf(c) + 587 * greenOf(c) + 114 * blueOf(c);
}

TEST(PaletteStrips, EveryStripIsAPlain24BitBmpOf256UniformRows) {
    for (const char* name : {"HalphaPaletteBright.bmp", "HalphaPaletteDark.bmp",
                             "HalphaPaletteInvBG.bmp", "User1.bmp", "User2.bmp", "User3.bmp"}) {
        StripColours byGray{};
        EXPECT_TRUE(readStrip(name, byGray));
    }
}

TEST(PaletteStrips, HalphaRampsBrightenSteadilyFromBlackAndDarkStaysBelowBright) {
    StripColours bright{};
    StripColours dark{};
    ASSERT_TRUE(readStrip("HalphaPaletteBright.bmp", bright));
    ASSERT_TRUE(readStrip("HalphaPaletteDark.bmp", dark));
    const auto darkening = [](Color32 lower, Color32 higher) { return luma(higher) < luma(lower); };
    for (const StripColours* strip : {&bright, &dark}) {
        EXPECT_LE(luma(strip->front()), 1000 * 8) << "gray 0 is not near black";
        EXPECT_GE(luma(strip->back()), 1000 * 220) << "gray 255 is not near white";
        // Finds the first gray whose successor is darker; equal neighbours pass.
        const auto drop = std::adjacent_find(strip->begin(), strip->end(), darkening);
        EXPECT_TRUE(drop == strip->end()) << "darker after gray " << drop - strip->begin();
    }
    const auto brighter = std::mismatch(dark.begin(), dark.end(), bright.begin(),
                                        [](Color32 d, Color32 b) { return luma(d) <= luma(b); });
    EXPECT_TRUE(brighter.first == dark.end())
        << "Dark outshines Bright at gray " << brighter.first - dark.begin();
    // The check above lets equal strips through; this one demands a clear gap in mid-range.
    EXPECT_LT(luma(dark[128]), luma(bright[128]) * 3 / 4);
    // The H-alpha look: red leads through the middle of the range.
    EXPECT_GT(redOf(bright[128]), greenOf(bright[128]));
    EXPECT_GT(greenOf(bright[128]), blueOf(bright[128]));
}

TEST(PaletteStrips, User3MapsEveryGrayToItself) {
    StripColours gray{};
    ASSERT_TRUE(readStrip("User3.bmp", gray));
    // The counter is an int because an 8-bit one would wrap before reaching 256.
    for (int g = 0; g < 256; ++g) {
        const auto level = static_cast<std::uint8_t>(g);
        ASSERT_EQ(gray[g], color32(255, level, level, level)) << "gray " << g;
    }
}

struct PlanetPicture {
    const char* fileName;
    // Expected outcome of comparing total blue with total red over the opaque pixels.
    bool blueDominates;
};

class PlanetPictures : public ::testing::TestWithParam<PlanetPicture> {};

TEST_P(PlanetPictures, ShowAnOpaqueDiskAcrossTheFullWidthWithASoftLimb) {
    const Bitmap32 picture =
        decodePng(besideExecutables(GetParam().fileName), PngGrayGamma::Skip, PngAlpha::Keep);
    const int w = picture.width();
    const int h = picture.height();
    // Stops here on a small or empty picture, before any pixel is read.
    ASSERT_GE(w, 200);
    ASSERT_GE(h, 200);
    const auto alphaAt = [&picture](int x, int y) { return int{alphaOf(picture.pixel(x, y))}; };
    for (const auto& [x, y] : {std::pair{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}}) {
        EXPECT_EQ(alphaAt(x, y), 0) << x << ", " << y;
    }
    EXPECT_EQ(alphaAt(w / 2, h / 2), 255);
    // The overlay scales the picture's width to the planet's diameter, so the disk must
    // reach both sides.
    EXPECT_GT(alphaAt(0, h / 2), 0);
    EXPECT_GT(alphaAt(w - 1, h / 2), 0);

    // Partial alpha belongs to the limb alone, and the limb has plenty of it.
    const double a = w / 2.0;
    const double b = h / 2.0;
    int rim = 0;
    int misplaced = 0;
    // 64-bit sums, since 255 times some 8.5 million pixels already exceeds a 32-bit int.
    long long red = 0;
    long long blue = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const Color32 pixel = picture.pixel(x, y);
            // Measured from the pixel's centre, with 1 at the limb: in a 200 x 200 picture, pixel
            // (0, 100) gets about 0.995.
            const double level = std::hypot((x + 0.5 - a) / a, (y + 0.5 - b) / b);
            if (alphaOf(pixel) == 255) {
                red += redOf(pixel);
                blue += blueOf(pixel);
                misplaced += level > 1;
            } else if (alphaOf(pixel) > 0) {
                ++rim;
                // Partial alpha may lie up to two pixels, measured along the vertical half axis,
                // either side of the limb: with b = 100, levels 0.98 to 1.02.
                misplaced += std::abs(level - 1) > 2 / b;
            } else {
                // A clear pixel may reach one pixel inside the limb, so with a = 100 it counts as
                // misplaced below 0.99.
                misplaced += level < 1 - 1 / a;
            }
        }
    }
    EXPECT_EQ(misplaced, 0) << "pixels whose alpha does not fit their distance from the limb";
    // A hard-edged disk could pass the misplaced check with no partial pixels at all; this count
    // rules it out.
    EXPECT_GT(rim, w + h);
    // The Earth's oceans make it blue overall, Jupiter's clouds are warm.
    EXPECT_EQ(blue > red, GetParam().blueDominates);
}

INSTANTIATE_TEST_SUITE_P(Assets, PlanetPictures,
                         ::testing::Values(PlanetPicture{"Earth.PNG", true},
                                           PlanetPicture{"Jupiter.PNG", false}));

}  // namespace
}  // namespace pyrelume

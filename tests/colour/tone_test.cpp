#include "colour/tone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <vector>

#include "test_images.h"

namespace pyrelume {
namespace {

using fixtures::grey;

// One row of pixels, left to right.
Bitmap32 rowOf(const std::vector<Color32>& pixels) {
    Bitmap32 bitmap(static_cast<int>(pixels.size()), 1);
    std::copy(pixels.begin(), pixels.end(), bitmap.pixels().begin());
    return bitmap;
}

// Each gray pixel repeated `count` times.
std::vector<Color32> repeated(Color32 pixel, int count) {
    return std::vector<Color32>(static_cast<std::size_t>(count), pixel);
}

std::vector<Color32> joined(std::initializer_list<std::vector<Color32>> parts) {
    std::vector<Color32> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

Bitmap32 withAlphaZero(Bitmap32 bitmap) {
    for (Color32& pixel : bitmap.pixels()) {
        pixel = withAlpha(pixel, 0);
    }
    return bitmap;
}

struct GammaSample {
    std::uint8_t c;
    std::uint8_t darker;    // "Gamma -", 0.9f
    std::uint8_t brighter;  // "Gamma +", 1.1f
};

// The published sample table, with both ends, which must not move.
const GammaSample kGammaSamples[] = {
    {0, 0, 0},       {1, 1, 2},       {2, 1, 3},       {8, 5, 11},      {16, 12, 21},
    {32, 25, 39},    {64, 55, 73},    {100, 90, 109},  {128, 119, 136}, {160, 152, 167},
    {192, 186, 197}, {224, 221, 227}, {250, 249, 250}, {255, 255, 255},
};

TEST(AdjustGamma, MapsEverySampleOfBothButtonsInEachChannel) {
    for (const float gamma : {0.9f, 1.1f}) {
        for (const GammaSample& s : kGammaSamples) {
            const std::uint8_t expected = gamma < 1.0f ? s.darker : s.brighter;
            // The byte in one channel at a time, the other two held at 0 and 255.
            Bitmap32 image = rowOf(
                {color32(255, s.c, 0, 255), color32(7, 255, s.c, 0), color32(200, 0, 255, s.c)});
            adjustGamma(image, gamma);
            EXPECT_TRUE(fixtures::sameImage(
                image, rowOf({color32(0, expected, 0, 255), color32(0, 255, expected, 0),
                              color32(0, 0, 255, expected)})))
                << "gamma " << gamma << ", byte " << int{s.c};
        }
    }
}

TEST(AdjustGamma, RefusesGammaThatIsNotAPositiveNumber) {
    for (const float gamma : {0.0f, -1.1f, std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity()}) {
        Bitmap32 image(2, 2, grey(128, 255));
        EXPECT_THROW(adjustGamma(image, gamma), std::invalid_argument) << gamma;
        EXPECT_TRUE(fixtures::sameImage(image, Bitmap32(2, 2, grey(128, 255))));
    }
}

// The statistics the rules ask for, found by sorting instead of by the bounded insertion: the
// ten smallest and ten largest luminances, padded with 255 and 0 below ten pixels.
Bitmap32 referenceStretch(Bitmap32 image) {
    std::vector<int> luminances;
    for (const Color32 p : image.pixels()) {
        luminances.push_back((redOf(p) + greenOf(p) + blueOf(p)) / 3);
    }
    std::sort(luminances.begin(), luminances.end());
    double darkSum = 0;
    double brightSum = 0;
    for (std::size_t k = 0; k < 10; ++k) {
        darkSum += k < luminances.size() ? luminances[k] : 255;
        brightSum += k < luminances.size() ? luminances[luminances.size() - 1 - k] : 0;
    }
    const double dark = darkSum / 10;
    const double bright = brightSum / 10;
    const auto map = [&](std::uint8_t c) -> std::uint8_t {
        if (!(dark < bright)) {
            return c;
        }
        return static_cast<std::uint8_t>(
            std::clamp(std::nearbyint((c - dark) / (bright - dark) * 255), 0.0, 255.0));
    };
    for (Color32& p : image.pixels()) {
        p = color32(0, map(redOf(p)), map(greenOf(p)), map(blueOf(p)));
    }
    return image;
}

TEST(StretchImage, MapsTheTenDarkestAndTenBrightestMeansToTheEnds) {
    // Ten pixels at 20 and ten at 220 set the means; the others stay between them in
    // luminance while their single bytes reach beyond. 120 gives 127.5 and 80 gives 76.5,
    // both rounded to the even neighbour.
    Bitmap32 image = rowOf(joined({repeated(grey(20, 255), 10),
                                   repeated(grey(220, 9), 10),
                                   {color32(255, 120, 121, 80), color32(3, 10, 230, 120)}}));
    EXPECT_EQ(stretchImage(image), StretchOutcome::Stretched);
    EXPECT_TRUE(fixtures::sameImage(
        image, rowOf(joined({repeated(grey(0), 10),
                             repeated(grey(255), 10),
                             {color32(0, 128, 129, 76), color32(0, 0, 255, 128)}}))));
}

TEST(StretchImage, AgreesWithSortedStatisticsOnRandomImages) {
    struct Size {
        int width;
        int height;
    };
    // Fewer pixels than the lists hold, exactly ten, and many in every order.
    const Size sizes[] = {{1, 1}, {3, 2}, {5, 2}, {7, 3}, {40, 30}, {123, 17}};
    unsigned seed = 1;
    for (const Size size : sizes) {
        const Bitmap32 original = fixtures::randomImage(size.width, size.height, seed++);
        Bitmap32 image = original;
        stretchImage(image);
        EXPECT_TRUE(fixtures::sameImage(image, referenceStretch(original)))
            << size.width << " x " << size.height;
    }
}

TEST(StretchImage, LeavesAnImageAlreadyReachingBothEndsUntouched) {
    const Bitmap32 original = rowOf(joined({repeated(grey(0, 40), 10),
                                            {grey(90, 77), color32(12, 1, 2, 3)},
                                            repeated(grey(255, 255), 10)}));
    Bitmap32 image = original;
    EXPECT_EQ(stretchImage(image), StretchOutcome::AlreadyStretched);
    EXPECT_TRUE(fixtures::sameImage(image, original));
}

TEST(StretchImage, OnlyClearsAlphaWhenTheMeansLeaveNoRange) {
    const std::vector<Color32> cases[] = {
        repeated(grey(0, 255), 30),    // uniform black fails the "already stretched" test
        repeated(grey(100, 255), 12),  // uniform gray: both means 100
        repeated(grey(255, 255), 30),  // uniform white
        {grey(100, 200)},              // one pixel: dark mean 239.5, bright mean 10
        joined({repeated(grey(0, 1), 5), repeated(grey(255, 1), 5)}),  // both means 127.5
    };
    for (const auto& pixels : cases) {
        Bitmap32 image = rowOf(pixels);
        EXPECT_EQ(stretchImage(image), StretchOutcome::Stretched);
        EXPECT_TRUE(fixtures::sameImage(image, withAlphaZero(rowOf(pixels))))
            << pixels.size() << " pixels of " << std::hex << pixels.front();
    }
}

TEST(StretchImage, TruncatesLuminance) {
    // Bytes 0, 0, 2 have luminance 0, so with ten white pixels the image is already stretched.
    Bitmap32 nearBlack =
        rowOf(joined({repeated(color32(255, 0, 0, 2), 10), repeated(grey(255, 255), 10)}));
    EXPECT_EQ(stretchImage(nearBlack), StretchOutcome::AlreadyStretched);

    // Bytes 1, 1, 2 have luminance 1: dark mean 1 takes 128 to 127.5, rounded to 128 (an
    // untruncated 4/3 would give 127).
    Bitmap32 image = rowOf(joined(
        {repeated(color32(255, 1, 1, 2), 10), repeated(grey(255, 255), 10), {grey(128, 255)}}));
    EXPECT_EQ(stretchImage(image), StretchOutcome::Stretched);
    EXPECT_EQ(image.pixel(20, 0), grey(128, 0));
    EXPECT_EQ(image.pixel(0, 0), color32(0, 0, 0, 1));
}

TEST(StretchImage, ReportsASecondStretchAsAlreadyDone) {
    // Ten pixels at each end of the range, random grays between them.
    Bitmap32 image = fixtures::randomImage(16, 16, 42);
    for (int i = 0; i < 256; ++i) {
        const std::uint8_t value = i < 10 ? 40
                                   : i < 20
                                       ? 189
                                       : static_cast<std::uint8_t>(41 + image.pixels()[i] % 148);
        image.pixels()[i] = grey(value, 255);
    }
    ASSERT_EQ(stretchImage(image), StretchOutcome::Stretched);
    const Bitmap32 once = image;
    EXPECT_EQ(stretchImage(image), StretchOutcome::AlreadyStretched);
    EXPECT_TRUE(fixtures::sameImage(image, once));
}

}  // namespace
}  // namespace pyrelume

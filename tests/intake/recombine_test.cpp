/*
 * Checks recombineLayers, which merges a high and a low layer into one opaque picture and writes
 * the result over the low one. Worked single pixels come first, then a slow pixel-by-pixel
 * reference that repeats the steps in plain arithmetic and is compared over all grey pairs and
 * random colours. The last tests hold properties of whole pictures: the ceiling of Standard, a
 * background that blackens everything, and the treatment of None. Since the second argument is
 * overwritten, a test that needs the low layer again passes a copy.
 */
#include "intake/recombine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "test_images.h"

namespace pyrelume {
namespace {

using fixtures::grey;

struct PixelCase {
    Intensity intensity;
    std::int32_t bgVal;
    Color32 high;
    Color32 low;
    Color32 expected;
};

// The low pixel goes in as the picture that recombineLayers overwrites, so the result is read back
// from the same bitmap.
Color32 recombineOne(const PixelCase& c) {
    const Bitmap32 high(1, 1, c.high);
    Bitmap32 right(1, 1, c.low);
    recombineLayers(high, right, c.intensity, c.bgVal);
    return right.pixel(0, 0);
}

TEST(RecombineLayers, SinglePixels) {
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    // For high 10 and low 200 the value is 10 * 4 + 200 / 64 = 43. Less the background 5, Bright
    // gives 38, Standard 34 - 5 = 29 and Extreme 129 - 5 = 124. High 70 wraps to 6 * 4 + 3 = 27,
    // below 70, so it saturates: 70 squared is capped at 255, and Standard gives 204 - 5 = 199.
    const PixelCase cases[] = {
        // The worked examples with background 5.
        {Intensity::Bright, 5, grey(10), grey(200), grey(38, 255)},
        {Intensity::Bright, 5, grey(70), grey(200), grey(250, 255)},
        {Intensity::Standard, 5, grey(10), grey(200), grey(29, 255)},
        {Intensity::Standard, 5, grey(70), grey(200), grey(199, 255)},
        {Intensity::Extreme, 5, grey(10), grey(200), grey(124, 255)},
        {Intensity::Extreme, 5, grey(70), grey(200), grey(250, 255)},
        // 63 * 4 + 3 fills the byte without wrapping; 64 wraps; 100 does not wrap but
        // saturates because its red is above 80.
        {Intensity::Bright, 0, grey(63), grey(255), grey(255, 255)},
        {Intensity::Bright, 0, grey(64), grey(255), grey(255, 255)},
        {Intensity::Bright, 0, grey(100), grey(0), grey(255, 255)},
        // Saturation squares each channel: red alone above 80, or one wrapped channel.
        {Intensity::Bright, 0, color32(0, 90, 2, 2), grey(0), color32(255, 255, 4, 4)},
        {Intensity::Bright, 0, color32(0, 10, 70, 3), grey(0), color32(255, 100, 255, 9)},
        {Intensity::Bright, 0, color32(0, 10, 3, 70), grey(0), color32(255, 100, 9, 255)},
        // Each channel takes the top bits of its own low byte.
        {Intensity::Bright, 0, color32(0, 10, 20, 30), color32(0, 0, 64, 128),
         color32(255, 40, 81, 122)},
        // Extreme caps at 255 before the background.
        {Intensity::Extreme, 0, grey(50), grey(0), grey(255, 255)},
        {Intensity::Extreme, 100, grey(50), grey(0), grey(155, 255)},
        // A background at or above the value gives black.
        {Intensity::Bright, 43, grey(10), grey(200), grey(0, 255)},
        {Intensity::Bright, std::numeric_limits<std::int32_t>::max(), grey(255), grey(255),
         grey(0, 255)},
        // A negative background lifts, and stops at 255 instead of failing.
        {Intensity::Bright, -10, grey(10), grey(200), grey(53, 255)},
        {Intensity::Bright, -10, grey(250), grey(0), grey(255, 255)},
        {Intensity::Standard, -60, grey(50), grey(0), grey(220, 255)},
        {Intensity::Standard, -300, grey(0), grey(0), grey(255, 255)},
        {Intensity::Extreme, kMin, grey(0), grey(0), grey(255, 255)},
        // Input alpha plays no part.
        {Intensity::Bright, 0, grey(10, 128), grey(200, 7), grey(43, 255)},
    };
    for (const PixelCase& c : cases) {
        EXPECT_EQ(recombineOne(c), c.expected)
            << "intensity " << static_cast<int>(c.intensity) << " bg " << c.bgVal << std::hex
            << " high " << c.high << " low " << c.low;
    }
}

// The steps as the rules word them, with the "Standard" scale in double precision.
Color32 referencePixel(Color32 high, Color32 low, Intensity intensity, std::int64_t bgVal) {
    const int highC[3] = {redOf(high), greenOf(high), blueOf(high)};
    const int lowC[3] = {redOf(low), greenOf(low), blueOf(low)};
    int result[3];
    // Red alone has this threshold. Green 100 over a low 0 becomes 36 * 4 = 144, which is not
    // below 100, so it does not saturate the pixel by itself.
    bool saturate = highC[0] > 80;
    for (int c = 0; c < 3; ++c) {
        // The shift by two leaves the low two bits free for the top two bits of the low byte, so
        // the largest value is 63 * 4 + 3 = 255.
        result[c] = (((highC[c] & 63) * 4) | (lowC[c] >> 6)) & 255;
        // A result below its high byte has lost bits to the mask. One such channel saturates all
        // three, so this loop must end before the next one changes any value.
        saturate = saturate || result[c] < highC[c];
    }
    for (int c = 0; c < 3; ++c) {
        if (saturate) {
            // Squares the high byte, not the merged value: 15 gives 225, and from 16 on the result
            // is 255.
            result[c] = highC[c] * highC[c] >= 255 ? 255 : highC[c] * highC[c];
        }
        if (intensity == Intensity::Standard) {
            // The fraction is dropped, not rounded: 43 * 0.8 = 34.4 gives 34.
            result[c] = static_cast<int>(std::trunc(result[c] * 0.8));
        } else if (intensity == Intensity::Extreme) {
            result[c] = 3 * result[c] >= 255 ? 255 : 3 * result[c];
        }
        // The background comes off after the scaling. The 64-bit type holds even 0 minus the
        // smallest 32-bit background, 2147483648, which is then cut to 255.
        const std::int64_t lifted = result[c] - bgVal;
        result[c] = lifted > 255 ? 255 : lifted > 0 ? static_cast<int>(lifted) : 0;
    }
    return color32(255, result[0], result[1], result[2]);
}

// Every grey high byte against every low byte, then random colour pixels.
TEST(RecombineLayers, MatchesTheStepsOnEveryGreyPairAndRandomColours) {
    Bitmap32 high(256, 256);
    Bitmap32 low(256, 256);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            // The row number is the high byte and the column number the low byte, so the 65536
            // pixels cover each pair once.
            high.setPixel(x, y, grey(y));
            low.setPixel(x, y, grey(x));
        }
    }
    const Bitmap32 colourHigh = fixtures::randomImage(64, 64, 11);
    const Bitmap32 colourLow = fixtures::randomImage(64, 64, 12);
    const std::pair<const Bitmap32*, const Bitmap32*> inputs[] = {{&high, &low},
                                                                  {&colourHigh, &colourLow}};

    for (Intensity intensity : {Intensity::Standard, Intensity::Bright, Intensity::Extreme}) {
        for (std::int32_t bgVal : {0, 5, 117, -7, -250}) {
            for (const auto& [h, l] : inputs) {
                // The untouched *l is still needed as the input of the reference below.
                Bitmap32 right = *l;
                recombineLayers(*h, right, intensity, bgVal);
                for (int y = 0; y < h->height(); ++y) {
                    for (int x = 0; x < h->width(); ++x) {
                        // An assertion that ends the test, since one wrong step could otherwise
                        // report thousands of pixels.
                        ASSERT_EQ(right.pixel(x, y),
                                  referencePixel(h->pixel(x, y), l->pixel(x, y), intensity, bgVal))
                            << "intensity " << static_cast<int>(intensity) << " bg " << bgVal
                            << " at (" << x << ", " << y << ")";
                    }
                }
            }
        }
    }
}

// 204 is 255 * 0.8, the Standard value of a full byte. The limit holds with background 0; a
// negative background would lift pixels above it.
TEST(RecombineLayers, StandardNeverExceeds204) {
    const Bitmap32 high = fixtures::randomImage(128, 128, 3);
    Bitmap32 right = fixtures::randomImage(128, 128, 4);
    recombineLayers(high, right, Intensity::Standard, 0);
    for (Color32 pixel : right.pixels()) {
        ASSERT_LE(redOf(pixel), 204);
        ASSERT_LE(greenOf(pixel), 204);
        ASSERT_LE(blueOf(pixel), 204);
    }
}

// The background is subtracted from a value of at most 255, so 255 is already enough to bring each
// channel to 0, while alpha still comes out opaque.
TEST(RecombineLayers, BackgroundAboveEverythingGivesOpaqueBlack) {
    const Bitmap32 high = fixtures::randomImage(40, 30, 5);
    Bitmap32 right = fixtures::randomImage(40, 30, 6);
    recombineLayers(high, right, Intensity::Bright, 255);
    EXPECT_TRUE(fixtures::sameImage(right, Bitmap32(40, 30, kOpaqueBlack)));
}

// The load command never asks for None; it is taken like Bright.
TEST(RecombineLayers, NoneScalesLikeBright) {
    const Bitmap32 high = fixtures::randomImage(32, 16, 8);
    const Bitmap32 low = fixtures::randomImage(32, 16, 9);
    Bitmap32 bright = low;
    Bitmap32 none = low;
    recombineLayers(high, bright, Intensity::Bright, 3);
    recombineLayers(high, none, Intensity::None, 3);
    EXPECT_TRUE(fixtures::sameImage(none, bright));
}

}  // namespace
}  // namespace pyrelume

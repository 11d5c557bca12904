#include "disk/planet.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "image/errors.h"
#include "test_images.h"

namespace pyrelume {
namespace {

using fixtures::grey;

TEST(PlanetFileName, IsTheEarthForTheFirstItemAndJupiterOtherwise) {
    EXPECT_STREQ(planetFileName(0), "Earth.PNG");
    for (int item : {1, 2, -1, 7}) {
        EXPECT_STREQ(planetFileName(item), "Jupiter.PNG") << item;
        EXPECT_EQ(planetOfItem(item), Planet::Jupiter) << item;
    }
    EXPECT_EQ(planetOfItem(0), Planet::Earth);
}

TEST(PlanetSize, ScalesTheDiameterAndKeepsTheAspectRatio) {
    const struct {
        Planet planet;
        std::int32_t km;
        int pictureWidth, pictureHeight;
        int width, height;
    } cases[] = {
        {Planet::Earth, 992, 100, 100, 13, 13},      // 12.84
        {Planet::Jupiter, 992, 100, 100, 144, 144},  // 144.14
        {Planet::Earth, 92, 64, 64, 138, 138},       // 138.5: halves to even
        {Planet::Earth, 1820, 200, 100, 7, 4},       // height 100 * 0.035 = 3.5 -> 4
        {Planet::Jupiter, 1000000, 50, 50, 0, 0},    // too small to show
        {Planet::Earth, -992, 100, 50, -13, -6},     // -6.5 -> -6
    };
    for (const auto& c : cases) {
        const PlanetSize size = planetSize(c.planet, c.km, c.pictureWidth, c.pictureHeight);
        EXPECT_EQ(size.width, c.width) << c.km;
        EXPECT_EQ(size.height, c.height) << c.km;
    }
}

TEST(PlanetSize, FailsOnAZeroScaleAndOnSizesBeyond32Bits) {
    try {
        planetSize(Planet::Earth, 0, 100, 100);
        ADD_FAILURE() << "no error for a zero scale";
    } catch (const std::domain_error& error) {
        EXPECT_EQ(std::string(error.what()), "Division by zero");
    }
    EXPECT_THROW(planetSize(Planet::Earth, 1, 0, 100), RangeError);
    EXPECT_THROW(planetSize(Planet::Jupiter, 1, 1, 100000), RangeError);
}

// A square picture: an opaque disk of colour on a transparent ground, with a half-transparent
// rim between them.
constexpr Color32 kPlanet = color32(255, 40, 90, 220);
constexpr Color32 kRim = color32(128, 40, 90, 220);
constexpr Color32 kSky = grey(10);

Bitmap32 planetPicture(int side) {
    Bitmap32 picture(side, side, 0);
    const double middle = (side - 1) / 2.0;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const double d2 = (x - middle) * (x - middle) + (y - middle) * (y - middle);
            const double r = side / 2.0;
            if (d2 <= (r - 1.5) * (r - 1.5)) {
                picture.setPixel(x, y, kPlanet);
            } else if (d2 <= r * r) {
                picture.setPixel(x, y, kRim);
            }
        }
    }
    return picture;
}

TEST(OverlayPlanet, CentresThePlanetOnTheClick) {
    const Bitmap32 picture(17, 17, kPlanet);  // drawn at its own size
    const struct {
        Point click;
        int left, top;  // where the planet's top-left pixel lands
    } cases[] = {
        {{3, 3}, -5, -5},  // only the lower right 12 x 12 pixels land
        {{15, 10}, 7, 2},
        {{28, 20}, 20, 12},
    };
    for (const auto& c : cases) {
        Bitmap32 right(30, 25, kSky);
        overlayPlanet(right, picture, {17, 17}, c.click);
        for (int y = 0; y < 25; ++y) {
            for (int x = 0; x < 30; ++x) {
                const bool covered = x >= c.left && x < c.left + 17 && y >= c.top && y < c.top + 17;
                EXPECT_EQ(right.pixel(x, y), covered ? kPlanet : kSky)
                    << "click " << c.click.X << ", " << c.click.Y << " at " << x << ", " << y;
            }
        }
    }
}

TEST(OverlayPlanet, ResizesThePictureToTheSize) {
    Bitmap32 right(40, 40, kSky);
    overlayPlanet(right, Bitmap32(200, 100, kPlanet), {13, 6}, {20, 20});
    Bitmap32 expected(40, 40, kSky);
    for (int y = 17; y < 23; ++y) {
        for (int x = 14; x < 27; ++x) {
            expected.setPixel(x, y, kPlanet);
        }
    }
    EXPECT_TRUE(fixtures::sameImage(right, expected));
}

TEST(OverlayPlanet, DrawsNothingForASizeOfZeroOrBelow) {
    const PlanetSize sizes[] = {{0, 0}, {-13, -13}, {13, 0}, {0, 13}, {-5, 7}};
    for (const PlanetSize size : sizes) {
        Bitmap32 right(20, 20, kSky);
        overlayPlanet(right, planetPicture(16), size, {10, 10});
        EXPECT_TRUE(fixtures::sameImage(right, Bitmap32(20, 20, kSky)))
            << size.width << " x " << size.height;
    }
}

// At 1 km a pixel the Earth is 12742 pixels wide: only the part over the image is drawn, as
// the whole planet would be. Resampling the whole planet took seconds and 650 MB (a session
// script under the fuzzer).
TEST(OverlayPlanet, APlanetFarLargerThanTheImageCoversIt) {
    Bitmap32 right(30, 25, kSky);
    overlayPlanet(right, Bitmap32(400, 400, kPlanet), {12742, 12742}, {15, 12});
    EXPECT_TRUE(fixtures::sameImage(right, Bitmap32(30, 25, kPlanet)));
}

// A script can click anywhere: a corner beyond 32 bits is an overflow, as in any checked
// sum, where it was undefined behaviour (found by the session-script fuzzer); a planet far
// off the image draws nothing.
TEST(OverlayPlanet, ExtremeClicksOverflowOrDrawNothing) {
    const Point overflowing[] = {{INT32_MIN, 10}, {10, INT32_MIN}, {INT32_MIN, INT32_MIN}};
    for (const Point click : overflowing) {
        Bitmap32 right(20, 20, kSky);
        EXPECT_THROW(overlayPlanet(right, planetPicture(16), {17, 17}, click), OverflowError)
            << click.X << ", " << click.Y;
    }
    const Point farAway[] = {{INT32_MAX, INT32_MAX}, {INT32_MIN + 8, 5}, {5, -1000000}};
    for (const Point click : farAway) {
        Bitmap32 right(20, 20, kSky);
        overlayPlanet(right, planetPicture(16), {17, 17}, click);
        EXPECT_TRUE(fixtures::sameImage(right, Bitmap32(20, 20, kSky)))
            << click.X << ", " << click.Y;
    }
}

// Two shift-clicks on one spot: the opaque disk stays as it is, the transparent ground leaves
// the image alone, and the half-transparent rim comes out more opaque and closer to the
// planet's colour.
TEST(OverlayPlanet, BlendingTwiceMakesTheRimMoreOpaque) {
    const Bitmap32 picture = planetPicture(16);
    Bitmap32 once(16, 16, kSky);
    overlayPlanet(once, picture, {16, 16}, {8, 8});
    Bitmap32 twice = once;
    overlayPlanet(twice, picture, {16, 16}, {8, 8});
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const Color32 drawn = picture.pixel(x, y);
            const Color32 first = once.pixel(x, y);
            const Color32 second = twice.pixel(x, y);
            if (drawn == kRim) {
                EXPECT_GT(alphaOf(second), alphaOf(first)) << x << ", " << y;
                EXPECT_GT(redOf(second), redOf(first)) << x << ", " << y;
                EXPECT_GT(blueOf(second), blueOf(first)) << x << ", " << y;
            } else {
                EXPECT_EQ(first, drawn == kPlanet ? kPlanet : kSky) << x << ", " << y;
                EXPECT_EQ(second, first) << x << ", " << y;
            }
        }
    }
}

}  // namespace
}  // namespace pyrelume

/*
 * Checks the marks drawn on a picture of the Sun by comparing its pixels before and after. The
 * tests paint a plain disk on a plain sky, keep a copy, let annotate() draw, and hold the pixels
 * that changed against the layout it returns and against the disk. The disk is painted from the
 * same Annotation that is then drawn, so the two agree on where it lies. Later tests cover 16-bit
 * pictures, the choice of ink, marks without room, refused input and malformed text; the last one
 * checks the scale bar's length and label without drawing.
 */
#include "annotate/annotation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace pyrelume {
namespace {

// Divided by a disk's radius in pixels it gives the picture's scale: a radius of 390 makes about
// 1784 km a pixel.
constexpr double kSunRadiusKm = 695700;
constexpr Color32 kSky = 0xFF101010;
constexpr Color32 kDisk = 0xFF909090;

// A dark sky with a bright disk, as a finished, cropped picture of the Sun shows it.
Bitmap32 sunPicture(int width, int height, const Annotation& disk) {
    Bitmap32 picture(width, height, kSky);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Distances are taken from the middle of the pixel, hence the 0.5; expectDiskUntouched
            // measures the same way, so both mean the same edge.
            if (std::hypot(x + 0.5 - disk.centreX, y + 0.5 - disk.centreY) <= disk.radius) {
                picture.setPixel(x, y, kDisk);
            }
        }
    }
    return picture;
}

struct Pixel {
    int x, y;
};

// The comparison is exact, so even the faintest blended edge of a stroke counts as ink. Both
// pictures must have the same size.
std::vector<Pixel> changedPixels(const Bitmap32& before, const Bitmap32& after) {
    std::vector<Pixel> changed;
    for (int y = 0; y < before.height(); ++y) {
        for (int x = 0; x < before.width(); ++x) {
            if (before.pixel(x, y) != after.pixel(x, y)) {
                changed.push_back({x, y});
            }
        }
    }
    return changed;
}

// The right and bottom edges are exclusive, as in the loops over a box elsewhere in these tests.
// An element that was not placed holds no pixel, so ink there counts as stray.
bool inside(const Pixel& pixel, const std::optional<PlacedBox>& box) {
    return box && pixel.x >= box->left && pixel.x < box->right && pixel.y >= box->top &&
           pixel.y < box->bottom;
}

void expectDiskUntouched(const std::vector<Pixel>& changed, const Annotation& annotation,
                         const std::string& label) {
    for (const Pixel& pixel : changed) {
        const double distance =
            std::hypot(pixel.x + 0.5 - annotation.centreX, pixel.y + 0.5 - annotation.centreY);
        // Ink has to keep a margin of two pixels from the limb: with a radius of 390, a changed
        // pixel's middle must lie more than 392 from the centre.
        ASSERT_GT(distance, annotation.radius + 2)
            << label << ": pixel " << pixel.x << "," << pixel.y << " lies on the disk";
    }
}

// The rows of the box that hold ink, from the first to the last.
int inkedRows(const std::vector<Pixel>& changed, const PlacedBox& box) {
    // Starts inside out, so that the first inked pixel sets both ends. A box without ink gives a
    // negative height (rows 10 to 30 give -20), which fails a check for a least height.
    int top = box.bottom, bottom = box.top;
    for (const Pixel& pixel : changed) {
        if (inside(pixel, box)) {
            top = std::min(top, pixel.y);
            bottom = std::max(bottom, pixel.y + 1);
        }
    }
    return bottom - top;
}

// Finds the scale bar's drawn length: the bar is expected to be the longest unbroken horizontal
// stroke in its box, longer than any stroke of its label. The run starts again at each row and
// after each unchanged pixel.
int longestInkedRun(const Bitmap32& before, const Bitmap32& after, const PlacedBox& box) {
    int longest = 0;
    for (int y = box.top; y < box.bottom; ++y) {
        int run = 0;
        for (int x = box.left; x < box.right; ++x) {
            run = before.pixel(x, y) != after.pixel(x, y) ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    }
    return longest;
}

// Where among the arrows the letter appears, found by drawing it alone as the time onto a
// picture of the same size and looking for that patch of pixels.
std::optional<PicturePoint> letterAmongArrows(const Bitmap32& annotated, const PlacedBox& arrows,
                                              const char* letter, Color32 ink) {
    Annotation alone;
    alone.timeText = letter;
    alone.ink = ink;
    Bitmap32 reference(annotated.width(), annotated.height(), kSky);
    // The time must have been placed, as the box is taken without a check. The reference has the
    // sky's plain colour and the caller's ink, so its blended edges can equal those in the
    // annotated picture exactly.
    const PlacedBox patch = *annotate(reference, alone).time;
    const int width = patch.right - patch.left, height = patch.bottom - patch.top;
    auto matchesAt = [&](int left, int top) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (annotated.pixel(left + x, top + y) !=
                    reference.pixel(patch.left + x, patch.top + y)) {
                    return false;
                }
            }
        }
        return true;
    };
    // The bounds keep the patch wholly inside the arrows' box. A patch larger than the box leaves
    // the loops empty, and the letter counts as not found.
    for (int top = arrows.top; top + height <= arrows.bottom; ++top) {
        for (int left = arrows.left; left + width <= arrows.right; ++left) {
            if (matchesAt(left, top)) {
                return PicturePoint{left + width / 2.0, top + height / 2.0};
            }
        }
    }
    return std::nullopt;
}

double distance(PicturePoint a, PicturePoint b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Rows count downward, so both differences are negated. A tip 10 pixels above the origin gives
// atan2(0, 10), 0 degrees; one 10 pixels to its left gives atan2(10, 0), 90 degrees.
double directionDegrees(PicturePoint from, PicturePoint to) {
    // Counter-clockwise from up, as the annotation gives north.
    return std::atan2(-(to.x - from.x), -(to.y - from.y)) * 180 / std::numbers::pi;
}

double angleBetween(double a, double b) {
    return std::abs(std::remainder(a - b, 360.0));
}

TEST(Annotate, DrawsTimeArrowsAndScaleBarBesideTheDisk) {
    const struct {
        const char* label;
        int width, height;
        double centreX, centreY, radius;
        double northDegrees;
        bool mirrored;
        Color32 ink;
    } cases[] = {
        {"north up", 1024, 1024, 512, 512, 390, 0, false, 0xFFFFFFFF},
        {"north left, flipped, grey ink", 1024, 1024, 512, 512, 390, 90, true, 0xFFA0A0A0},
        {"tilted, off centre, wide", 1400, 1000, 650, 520, 400, -23.5, false, 0xFFFFFFFF},
    };
    // Ties the scale to the disk's radius, draws on a copy, then checks three things in turn:
    // where the ink lies, which way the arrows point, and how long the bar is.
    for (const auto& c : cases) {
        Annotation annotation;
        annotation.timeText = "2024-08-05 09:40:30 UTC";
        annotation.centreX = c.centreX;
        annotation.centreY = c.centreY;
        annotation.radius = c.radius;
        annotation.northDegrees = c.northDegrees;
        annotation.mirrored = c.mirrored;
        annotation.kmPerPixel = kSunRadiusKm / c.radius;
        annotation.ink = c.ink;
        const Bitmap32 before = sunPicture(c.width, c.height, annotation);
        Bitmap32 picture = before;

        const AnnotationLayout layout = annotate(picture, annotation);

        // Has to stop the test on failure, since the code below reads all three boxes without
        // checking them again.
        ASSERT_TRUE(layout.time && layout.arrows && layout.scaleBar) << c.label;
        const std::vector<Pixel> changed = changedPixels(before, picture);
        expectDiskUntouched(changed, annotation, c.label);
        for (const Pixel& pixel : changed) {
            ASSERT_TRUE(inside(pixel, layout.time) || inside(pixel, layout.arrows) ||
                        inside(pixel, layout.scaleBar))
                << c.label << ": pixel " << pixel.x << "," << pixel.y << " outside every element";
            const Color32 after = picture.pixel(pixel.x, pixel.y);
            // Picture and ink are both grey here, so any tint would mean that the channels were
            // blended differently.
            ASSERT_TRUE(redOf(after) == greenOf(after) && greenOf(after) == blueOf(after))
                << c.label << ": grey ink on grey turned " << std::hex << after;
        }

        EXPECT_GE(inkedRows(changed, *layout.time), 12) << c.label;

        const double northward = directionDegrees(layout.arrowsOrigin, layout.northTip);
        const double eastward = directionDegrees(layout.arrowsOrigin, layout.eastTip);
        EXPECT_LT(angleBetween(northward, c.northDegrees), 0.5) << c.label;
        // East lies a quarter turn counter-clockwise from north, and clockwise in a mirrored
        // picture. The flipped case has north at 90 and so east at 0; the tilted one has north at
        // -23.5 and east at 66.5.
        EXPECT_LT(angleBetween(eastward, c.northDegrees + (c.mirrored ? -90 : 90)), 0.5) << c.label;
        for (const PicturePoint tip : {layout.northTip, layout.eastTip}) {
            // Samples the line from the origin toward each tip, so the reported points must lie
            // along a stroke that was really drawn, without gaps.
            for (double share = 0.1; share < 1; share += 0.1) {
                const double x = layout.arrowsOrigin.x + share * (tip.x - layout.arrowsOrigin.x);
                const double y = layout.arrowsOrigin.y + share * (tip.y - layout.arrowsOrigin.y);
                EXPECT_NE(picture.pixel(int(x), int(y)), before.pixel(int(x), int(y)))
                    << c.label << ": no ink " << share << " of the way to the tip";
            }
        }

        const auto n = letterAmongArrows(picture, *layout.arrows, "N", c.ink);
        const auto e = letterAmongArrows(picture, *layout.arrows, "E", c.ink);
        ASSERT_TRUE(n && e) << c.label << ": the arrows' letters are missing";
        // Each letter must be nearer its own arrow's tip than the other's, which catches the two
        // being swapped even when both arrows point the right way.
        EXPECT_LT(distance(*n, layout.northTip), distance(*n, layout.eastTip)) << c.label;
        EXPECT_LT(distance(*e, layout.eastTip), distance(*e, layout.northTip)) << c.label;

        // Kilometres over kilometres a pixel gives the bar's length in pixels, and over the width
        // its share. In the first case 200000 km is about 112 pixels of 1024, a share of 0.109.
        const double barShare = layout.scaleBarKm / annotation.kmPerPixel / c.width;
        EXPECT_TRUE(barShare >= 0.1 && barShare <= 0.25) << c.label << ": " << barShare;
        // The exact length is rarely a whole number of pixels, so the ink may differ from it by
        // one. The length reported in pixels must match the ink exactly.
        EXPECT_NEAR(longestInkedRun(before, picture, *layout.scaleBar),
                    layout.scaleBarKm / annotation.kmPerPixel, 1)
            << c.label;
        EXPECT_EQ(layout.scaleBarPixels, longestInkedRun(before, picture, *layout.scaleBar))
            << c.label;
    }
}

// The 8-bit picture's levels as 12-bit camera data in a 16-bit raster, in one or three channels.
Image16 twelveBitPicture(const Bitmap32& picture, int channels) {
    Image16 wide(picture.width(), picture.height(), channels);
    for (int y = 0; y < picture.height(); ++y) {
        std::uint16_t* row = wide.row(y);
        for (int x = 0; x < picture.width(); ++x) {
            for (int c = 0; c < channels; ++c) {
                // Maps 255 to 4095 and drops the fraction: the sky's 16 becomes 256 and the disk's
                // 144 becomes 2312. It reads green alone, so a coloured picture comes out grey.
                row[x * channels + c] =
                    static_cast<std::uint16_t>(greenOf(picture.pixel(x, y)) * 4095 / 255);
            }
        }
    }
    return wide;
}

// Draws the same annotation in 8 bits and in 16, with one channel and with three, and uses the
// 8-bit result as the measure of where the marks belong.
TEST(Annotate, FullDepthPictureGetsTheSameMarksInItsOwnWhite) {
    Annotation annotation;
    annotation.timeText = "2024-08-05 09:40:30 UTC";
    annotation.centreX = annotation.centreY = 300;
    annotation.radius = 220;
    annotation.northDegrees = 17;
    annotation.kmPerPixel = kSunRadiusKm / annotation.radius;
    const Bitmap32 before8 = sunPicture(600, 600, annotation);
    Bitmap32 picture8 = before8;
    const AnnotationLayout layout8 = annotate(picture8, annotation);

    for (const int channels : {1, 3}) {
        const Image16 before = twelveBitPicture(before8, channels);
        // The disk's level, 2312, is the most this picture holds. Ink at the top of the 16-bit
        // range would be far brighter than anything in the data.
        const std::uint16_t brightest =
            *std::max_element(before.samples().begin(), before.samples().end());
        Image16 picture = before;

        const AnnotationLayout layout = annotate(picture, annotation);

        ASSERT_EQ(picture.channels(), channels);
        ASSERT_TRUE(layout.time && layout.arrows && layout.scaleBar);
        EXPECT_EQ(layout.time->left, layout8.time->left);
        EXPECT_EQ(layout.arrows->top, layout8.arrows->top);
        EXPECT_EQ(layout.scaleBarPixels, layout8.scaleBarPixels);
        int inked = 0, fullInk = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const bool changed8 = before8.pixel(x, y) != picture8.pixel(x, y);
                for (int c = 0; c < channels; ++c) {
                    const std::uint16_t was = before.sample(x, y, c), is = picture.sample(x, y, c);
                    ASSERT_LE(is, brightest) << "ink beyond the picture's own white";
                    if (was == is) {
                        // The check goes one way: ink in 8 bits must show here too, but a blend
                        // too faint to change an 8-bit level may still change a 12-bit one.
                        ASSERT_FALSE(changed8) << "no ink at " << x << "," << y;
                        continue;
                    }
                    ASSERT_TRUE(inside({x, y}, layout.time) || inside({x, y}, layout.arrows) ||
                                inside({x, y}, layout.scaleBar))
                        << "ink outside every element at " << x << "," << y;
                    ASSERT_GT(std::hypot(x + 0.5 - 300, y + 0.5 - 300), annotation.radius + 2);
                    ASSERT_EQ(is, picture.sample(x, y, 0)) << "white ink turned coloured";
                    // Counting on the first channel only keeps the totals per pixel, so the same
                    // limits serve one channel and three.
                    inked += c == 0;
                    fullInk += c == 0 && is == brightest;
                }
            }
        }
        EXPECT_GT(inked, 500) << channels;
        EXPECT_GT(fullInk, 100) << channels << ": the strokes' cores are the picture's white";
    }

    // A thumbnail has room for the arrows only: the others are left out and named.
    Image16 thumbnail = twelveBitPicture(sunPicture(64, 64, annotation), 1);
    // The annotation still has its centre at 300, 300 and a radius of 220, so the disk lies wholly
    // outside these 64 pixels: their nearest corner is about 334 from the centre. The size of the
    // picture is what limits the marks.
    const Image16 plain = thumbnail;
    const AnnotationLayout small = annotate(thumbnail, annotation);
    EXPECT_TRUE(small.arrows);
    EXPECT_EQ(small.leftOut, (std::vector<std::string>{"the time", "the scale bar"}));
    EXPECT_NE(thumbnail, plain);
}

// Without an ink of its own the annotation takes white over a dark sky and black over a light
// one, as a negative or the InvBG palette paints it, in full depth as in 8 bits.
TEST(Annotate, ChoosesAnInkThatStandsOutFromTheSky) {
    // By their green levels the skies are 16, 215, 192 and 96. The last shows that a mid-grey
    // still takes white ink; the table leaves open where between 96 and 192 the choice turns.
    const struct {
        const char* label;
        Color32 sky, disk;
        bool darkInk;
    } cases[] = {
        {"dark sky", kSky, kDisk, false},
        {"negative's light sky", 0xFFFED7A9, 0xFF80502A, true},
        {"light grey sky", 0xFFC0C0C0, 0xFF606060, true},
        {"mid-grey sky", 0xFF606060, 0xFFE0E0E0, false},
    };
    for (const auto& c : cases) {
        Annotation annotation;
        annotation.timeText = "2024-08-05 09:40:30 UTC";
        annotation.centreX = annotation.centreY = 256;
        annotation.radius = 150;
        Bitmap32 before(512, 512, c.sky);
        for (int y = 0; y < 512; ++y) {
            for (int x = 0; x < 512; ++x) {
                if (std::hypot(x + 0.5 - 256, y + 0.5 - 256) <= annotation.radius) {
                    before.setPixel(x, y, c.disk);
                }
            }
        }
        Bitmap32 picture = before;
        const AnnotationLayout layout = annotate(picture, annotation);
        ASSERT_TRUE(layout.time) << c.label;
        Image16 deep = twelveBitPicture(before, 1);
        const Image16 deepBefore = deep;
        annotate(deep, annotation);
        // Counts for the 8-bit and the 12-bit picture go into the same totals. The time lies clear
        // of the disk, so its background is the plain sky and can be compared with that one
        // colour.
        int darker = 0, lighter = 0;
        for (int y = layout.time->top; y < layout.time->bottom; ++y) {
            for (int x = layout.time->left; x < layout.time->right; ++x) {
                darker += greenOf(picture.pixel(x, y)) < greenOf(c.sky);
                lighter += greenOf(picture.pixel(x, y)) > greenOf(c.sky);
                darker += deep.sample(x, y) < deepBefore.sample(x, y);
                lighter += deep.sample(x, y) > deepBefore.sample(x, y);
            }
        }
        EXPECT_GT(c.darkInk ? darker : lighter, 200) << c.label;
        // Not a single pixel may go the other way, in either depth, so the text can have no
        // outline or shadow of the opposite tone.
        EXPECT_EQ(c.darkInk ? lighter : darker, 0) << c.label;
    }
}

TEST(Annotate, LeavesOutWhatHasNoRoomBesideTheDisk) {
    constexpr const char* kTime = "2024-08-05 09:40:30 UTC";
    // The disk sits at the bottom edge of a square picture, as wide as `diskShare` of it; or in
    // the middle, cropped as compose crops it by default.
    const struct {
        const char* label;
        int side;
        double diskShare;
        const char* time;
        bool scaleBar;
        bool centred;
        // Whether each mark is expected to find room; the list of marks left out is worked out
        // from these.
        bool timePlaced, arrowsPlaced, scaleBarPlaced;
    } cases[] = {
        {"arrows only, disk filling a thumbnail", 64, 1, "", false, false, false, false, false},
        {"time on a thumbnail", 64, 1, kTime, false, false, false, false, false},
        {"scale bar on a thumbnail", 64, 1, "", true, false, false, false, false},
        {"disk filling a mid-size picture", 300, 1, kTime, true, false, false, false, true},
        {"smaller disk on the bottom edge", 400, 0.6, kTime, true, false, true, true, true},
        // The time is wider than the picture; the arrows and the bar fit in its corners.
        {"time wider than the picture", 128, 0.3, kTime, true, true, false, true, true},
        {"small result cropped about its disk", 128, 1 / 1.3, kTime, true, true, false, false,
         false},
    };
    for (const auto& c : cases) {
        Annotation annotation;
        annotation.timeText = c.time;
        annotation.radius = c.side * c.diskShare / 2;
        annotation.centreX = c.side / 2.0;
        // Off centre, the disk touches the bottom edge and all the free sky is above it: a side of
        // 400 and a share of 0.6 give a radius of 120, a centre at row 280 and 160 rows of sky.
        annotation.centreY = c.centred ? c.side / 2.0 : c.side - annotation.radius;
        // A scale of 0 asks for no bar, and a bar not asked for must not be named among the marks
        // left out.
        annotation.kmPerPixel = c.scaleBar ? kSunRadiusKm / annotation.radius : 0;
        const Bitmap32 before = sunPicture(c.side, c.side, annotation);
        Bitmap32 picture = before;

        const AnnotationLayout layout = annotate(picture, annotation);
        const std::vector<Pixel> changed = changedPixels(before, picture);
        expectDiskUntouched(changed, annotation, c.label);
        EXPECT_EQ(layout.time.has_value(), c.timePlaced) << c.label;
        EXPECT_EQ(layout.arrows.has_value(), c.arrowsPlaced) << c.label;
        EXPECT_EQ(layout.scaleBar.has_value(), c.scaleBarPlaced) << c.label;
        std::vector<std::string> leftOut;
        // An empty time is likewise not asked for, so it is not named. The arrows have no such
        // condition, and the names must come in this order: time, arrows, bar.
        if (*c.time && !c.timePlaced) {
            leftOut.push_back("the time");
        }
        if (!c.arrowsPlaced) {
            leftOut.push_back("the north and east arrows");
        }
        if (c.scaleBar && !c.scaleBarPlaced) {
            leftOut.push_back("the scale bar");
        }
        EXPECT_EQ(layout.leftOut, leftOut) << c.label;
        for (const Pixel& pixel : changed) {
            ASSERT_TRUE(inside(pixel, layout.time) || inside(pixel, layout.arrows) ||
                        inside(pixel, layout.scaleBar))
                << c.label << ": pixel " << pixel.x << "," << pixel.y << " outside every element";
        }
    }
}

TEST(Annotate, RefusesWhatItCannotDrawAndLeavesThePicture) {
    const std::filesystem::path notAFont =
        std::filesystem::temp_directory_path() / "pyrelume_annotate_not_a_font.ttf";
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before annotate() opens the file.
    std::ofstream(notAFont) << "plain text, no glyphs";
    const std::filesystem::path missing = "/nonexistent/pyrelume/DejaVuSans.ttf";

    // Each case spoils one field of an annotation that is otherwise good. At 1e-6 km a pixel the
    // 512 pixels span about 0.0005 km, far less than a bar of one whole kilometre.
    const struct {
        const char* label;
        std::function<void(Annotation&)> spoil;
        const char* reason;
    } cases[] = {
        {"missing font", [&](Annotation& a) { a.fontFile = missing; }, "does not exist"},
        {"not a font", [&](Annotation& a) { a.fontFile = notAFont; }, "cannot be read as a font"},
        {"radius NaN", [](Annotation& a) { a.radius = std::numeric_limits<double>::quiet_NaN(); },
         "not a finite number"},
        {"negative radius", [](Annotation& a) { a.radius = -1; }, "radius is negative"},
        {"negative scale", [](Annotation& a) { a.kmPerPixel = -5; }, "negative"},
        {"scale too fine for whole km", [](Annotation& a) { a.kmPerPixel = 1e-6; }, "too fine"},
        {"scale beyond any picture", [](Annotation& a) { a.kmPerPixel = 1e300; }, "too coarse"},
    };
    for (const auto& c : cases) {
        Annotation annotation;
        annotation.timeText = "2024-08-05 09:40:30 UTC";
        annotation.centreX = annotation.centreY = 256;
        annotation.radius = 150;
        annotation.kmPerPixel = kSunRadiusKm / annotation.radius;
        c.spoil(annotation);
        const Bitmap32 before(512, 512, kSky);
        Bitmap32 picture = before;
        try {
            annotate(picture, annotation);
            ADD_FAILURE() << c.label << ": no error";
        } catch (const AnnotationError& error) {
            EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos)
                << c.label << ": " << error.what();
        }
        // Compared after the error was caught: a refusal has to come before the first mark is
        // drawn, or the caller would be left with a half-annotated picture.
        EXPECT_EQ(picture, before) << c.label;
    }
    std::filesystem::remove(notAFont);
}

TEST(Annotate, ReadsTheTimeAsUtf8WithBadBytesAsReplacementCharacters) {
    constexpr const char* kReplacement = "\xEF\xBF\xBD";  // U+FFFD
    // The decoded text cannot be seen directly, so two strings count as read alike when they draw
    // the same picture.
    auto drawn = [](const std::string& time) {
        Annotation annotation;
        annotation.timeText = time;
        Bitmap32 picture(512, 512, kSky);
        annotate(picture, annotation);
        return picture;
    };
    // In the last case the lead byte announces more bytes but a colon follows: the lead byte alone
    // is replaced, and the colon must survive as a character of its own.
    const struct {
        const char* label;
        std::string time, sameAs;
    } cases[] = {
        {"stray continuation byte", "05\x80:40", std::string("05") + kReplacement + ":40"},
        {"byte never used", "05\xFF:40", std::string("05") + kReplacement + ":40"},
        {"lead byte cut off", "05:40\xC3", std::string("05:40") + kReplacement},
        {"lead byte before ASCII", "05\xE2:40", std::string("05") + kReplacement + ":40"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(drawn(c.time), drawn(c.sameAs)) << c.label;
    }
    // Keeps the comparisons above from passing for nothing: they would also hold if no text were
    // drawn, or if everything beyond ASCII became one replacement character.
    EXPECT_NE(drawn("05\xC3\xA9"), drawn(std::string("05") + kReplacement))
        << "a well-formed e acute drawn as a replacement character";
}

TEST(ScaleBar, ChoosesARoundLengthOfATenthToAQuarterOfTheWidth) {
    // The lengths are 1, 2 or 5 times a power of ten, the longest that fits a quarter of the
    // width. At 1000 km a pixel, 2000 pixels have a quarter of exactly 500000 km, which is
    // allowed; at 999.99 it is 499995, so the bar drops to 200000.
    const struct {
        int width;
        double kmPerPixel;
        double km;
        const char* label;
    } cases[] = {
        {1024, kSunRadiusKm / 390, 200000, "200 000 km"},
        {1024, kSunRadiusKm / 200, 500000, "500 000 km"},
        {2000, 1000, 500000, "500 000 km"},
        {2000, 999.99, 200000, "200 000 km"},
        {4096, 30, 20000, "20 000 km"},
        {400, 25, 2000, "2 000 km"},
        {100, 10000000, 200000000, "200 000 000 km"},
        {40, 0.1, 1, "1 km"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(scaleBarKilometres(c.width, c.kmPerPixel), c.km)
            << c.width << " " << c.kmPerPixel;
        EXPECT_EQ(scaleBarLabel(c.km), c.label);
    }
    // Steps of 7 percent land many times between neighbouring round lengths. The widest gap
    // between those is from 2 to 5, a factor of 2.5, which is just the span from a tenth to a
    // quarter, so a fitting length exists at each scale.
    for (double kmPerPixel = 0.05; kmPerPixel < 1e6; kmPerPixel *= 1.07) {
        const double share = scaleBarKilometres(1000, kmPerPixel) / kmPerPixel / 1000;
        EXPECT_TRUE(share >= 0.1 && share <= 0.25) << kmPerPixel << " km a pixel: " << share;
    }
}

}  // namespace
}  // namespace pyrelume

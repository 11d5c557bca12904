/*
 * Draws disks whose centre, radius and oval shape are known, runs findLimb on the frames and
 * compares the result with what was drawn. Round disks come from a LimbScene through limbDisk,
 * oval ones from a SunScene through syntheticSunImage. The scene helpers take a scene by value and
 * return a changed copy, so they nest into harder cases; some read fields set earlier or replace a
 * list, so the nesting order matters. The quality texts are checked on fits built by hand, and the
 * last test passes a fitted ellipse to roundDisk and fits the result again.
 */
#include "disk/auto_limb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <utility>

#include "disk/round_disk.h"
#include "limb_disk.h"
#include "synthetic_sun.h"
#include "test_images.h"

namespace pyrelume {
namespace {

using fixtures::LimbScene;
using fixtures::Stroke;

constexpr double kTolerance = 0.25;  // pixels, for the centre and the radius

double radians(double degrees) {
    return degrees * std::numbers::pi / 180;
}

// The point at `distance` from the disk centre in the direction `degrees` (clockwise from the
// right, y being downward).
std::pair<double, double> at(const LimbScene& s, double degrees, double distance) {
    return {s.centreX + distance * std::cos(radians(degrees)),
            s.centreY + distance * std::sin(radians(degrees))};
}

// A bright column rising `height` pixels above the limb.
Stroke prominence(const LimbScene& s, double degrees, double height, double halfWidth,
                  double level) {
    // The lower end lies halfWidth inside the limb, so the column overlaps the disk and leaves no
    // sky between the two.
    const auto [x1, y1] = at(s, degrees, s.radius - halfWidth);
    const auto [x2, y2] = at(s, degrees, s.radius + height);
    return {x1, y1, x2, y2, halfWidth, level};
}

// A dark round spot whose edge comes within `gap` pixels of the limb.
Stroke sunspot(const LimbScene& s, double degrees, double gap, double radius) {
    // Going inward from the limb come the gap, then the spot's own radius: with a limb radius of
    // 180.4, gap 3 and radius 5, the spot is centred 172.4 from the disk centre and its outer edge
    // reaches 177.4.
    const auto [x, y] = at(s, degrees, s.radius - gap - radius);
    // Both ends coincide, so the stroke has no length and its half width alone makes the spot.
    return {x, y, x, y, radius, 0.15};
}

// A dark band from well inside the disk out across the limb, slanted to the radius.
Stroke filament(const LimbScene& s, double degrees) {
    // The inner end is turned back by 12 degrees, which gives the slant. For a radius of 180.4 the
    // band runs from 120.4 to 190.4 pixels from the centre, so it breaks the limb itself.
    const auto [x1, y1] = at(s, degrees - 12, s.radius - 60);
    const auto [x2, y2] = at(s, degrees, s.radius + 10);
    return {x1, y1, x2, y2, 4, 0.2};
}

// The strokes are placed from the centre and radius the scene has at this call, so both must be
// final before. The assignment replaces prominences set earlier.
LimbScene withProminences(LimbScene s) {
    s.prominences = {prominence(s, 20, 35, 6, 120), prominence(s, 95, 12, 3, 150),
                     prominence(s, 170, 25, 9, 100), prominence(s, 250, 40, 4, 130),
                     prominence(s, 300, 8, 12, 90)};
    return s;
}

// Assigns the whole list of shadows, so filaments added before this call would be lost.
LimbScene withSunspots(LimbScene s) {
    s.shadows = {sunspot(s, 40, 3, 5), sunspot(s, 130, 6, 8), sunspot(s, 200, 2, 3),
                 sunspot(s, 320, 10, 6)};
    return s;
}

// Appends to the shadows instead of replacing them. To have spots and filaments together, apply
// this after withSunspots, as the "everything" case does.
LimbScene withFilament(LimbScene s) {
    s.shadows.push_back(filament(s, 60));
    s.shadows.push_back(filament(s, 225));
    return s;
}

// Sets the geometry and the noise only; sky, disk and limbDarkening keep the defaults of LimbScene
// until a caller changes them.
LimbScene scene(int width, int height, double x, double y, double radius, double noise) {
    LimbScene s;
    s.width = width;
    s.height = height;
    s.centreX = x;
    s.centreY = y;
    s.radius = radius;
    s.noise = noise;
    return s;
}

// A level of 700 is far beyond the 255 that one byte of a pixel can hold.
LimbScene saturated(LimbScene s) {
    s.disk = 700;
    return s;
}

// The disk stands only 30 levels above a sky of 40, and the darkening weakens the step further
// towards the limb.
LimbScene faint(LimbScene s) {
    s.sky = 40;
    s.disk = 30;
    s.limbDarkening = 0.5;
    return s;
}

// The cut frame follows from its centre at x = 0.32 * 180.4 - 0.5 = 57.2: pixel centres lie on
// whole numbers, so the frame ends at -0.5, a distance of 0.32 radii from the disk centre. The
// segment beyond such a chord holds 30 % of the disk's area.
TEST(FindLimb, FitsSyntheticDisksWithinAQuarterPixel) {
    const LimbScene plain = scene(512, 512, 256.3, 250.6, 180.4, 0);
    const LimbScene noisy = scene(512, 512, 256.3, 250.6, 180.4, 6);
    // 30% of the disk lies left of the frame.
    const LimbScene cut = scene(400, 420, 0.32 * 180.4 - 0.5, 205.2, 180.4, 4);
    const struct {
        const char* name;
        LimbScene scene;
    } cases[] = {
        {"clean", plain},
        {"noisy", noisy},
        {"small disk", scene(160, 140, 80.2, 69.7, 35.3, 3)},
        {"limb close to the frame", scene(640, 480, 322.4, 238.9, 226.2, 3)},
        {"bright prominences", withProminences(noisy)},
        {"sunspots near the limb", withSunspots(noisy)},
        {"dark filaments across the limb", withFilament(noisy)},
        {"cut by the frame", cut},
        {"cut at a corner", scene(420, 400, 300.7, 120.2, 170.6, 4)},
        {"saturated", saturated(noisy)},
        {"saturated and cut", saturated(cut)},
        {"low contrast", faint(scene(512, 512, 256.3, 250.6, 180.4, 2))},
        {"everything", withFilament(withSunspots(withProminences(cut)))},
    };
    for (const auto& c : cases) {
        std::string whyNot;
        const std::optional<AutoLimbFit> fit = findLimb(fixtures::limbDisk(c.scene), &whyNot);
        // Stops the whole test on a refusal, because the checks below dereference the fit.
        ASSERT_TRUE(fit.has_value()) << c.name << ": " << whyNot;
        EXPECT_NEAR(fit->circle.centerX, c.scene.centreX, kTolerance) << c.name;
        EXPECT_NEAR(fit->circle.centerY, c.scene.centreY, kTolerance) << c.name;
        EXPECT_NEAR(fit->circle.radius, c.scene.radius, kTolerance) << c.name;
        EXPECT_LT(fit->rmsResidual, 0.2) << c.name;
        // The smallest disk, of radius 35.3, has a limb only 222 pixels long, so 300 points there
        // means more than one point per pixel of limb.
        EXPECT_GE(fit->pointsUsed, 300) << c.name;
        EXPECT_LE(fit->pointsUsed, fit->pointsFound) << c.name;
        // An arc beyond the frame is not one the fit left out, but is told.
        EXPECT_GT(fit->directionsKept, 0.9) << c.name;
        EXPECT_EQ(limbQualityWarning(*fit), "") << c.name;
        // Counts, in whole degrees, how much of the drawn limb lies off the frame. For the cut
        // scene x is negative where the cosine is below -57.2 / 180.4, which holds from 109 to 251
        // degrees and gives 143.
        int outside = 0;
        for (int degree = 0; degree < 360; ++degree) {
            const double x = c.scene.centreX + c.scene.radius * std::cos(radians(degree));
            const double y = c.scene.centreY + c.scene.radius * std::sin(radians(degree));
            outside += x < 0 || y < 0 || x > c.scene.width - 1 || y > c.scene.height - 1;
        }
        // The slack of 4 degrees covers the whole-degree steps of the count and the small
        // difference between the drawn circle and the fitted one.
        EXPECT_NEAR(fit->degreesOutsideFrame, outside, 4) << c.name;
    }
}

// Faint 8-bit captures: a disk a few tens of grey levels above the sky, darkened to less than
// half at its limb, under noise a sixth to a third of the step at the limb. A ray alone sees
// the noisy sky beyond the limb as bright as the limb itself.
TEST(FindLimb, FindsTheLimbOfFaintNoisyDisks) {
    const struct {
        const char* name;
        double sky, disk, noise;
    } cases[] = {
        {"a disk 21 levels above the sky, noise 4", 4, 21, 4},
        {"a disk 52 levels above the sky, noise 8", 8, 52, 8},
        {"a disk 17 levels above the sky, noise 2", 3, 17, 2},
        // Found only in the means of blocks of pixels.
        {"a disk 21 levels above the sky, noise 6", 4, 21, 6},
    };
    for (const auto& c : cases) {
        // The geometry stays the same for all cases, so they differ only in contrast and noise.
        // The tolerances below are twice kTolerance, as the step at the limb is so weak here.
        LimbScene faintDisk = scene(800, 700, 400.3, 350.7, 300.2, c.noise);
        faintDisk.sky = c.sky;
        faintDisk.disk = c.disk;
        std::string whyNot;
        const std::optional<AutoLimbFit> fit = findLimb(fixtures::limbDisk(faintDisk), &whyNot);
        ASSERT_TRUE(fit.has_value()) << c.name << ": " << whyNot;
        EXPECT_NEAR(fit->circle.centerX, faintDisk.centreX, 0.5) << c.name;
        EXPECT_NEAR(fit->circle.centerY, faintDisk.centreY, 0.5) << c.name;
        EXPECT_NEAR(fit->circle.radius, faintDisk.radius, 0.5) << c.name;
        EXPECT_GT(fit->directionsKept, 0.9) << c.name;
        EXPECT_EQ(limbQualityWarning(*fit), "") << c.name;
    }
}

TEST(FindLimb, ReadsOnlyTheBlueByte) {
    const Bitmap32 grey = fixtures::limbDisk(withSunspots(scene(300, 280, 140.6, 150.2, 100.3, 3)));
    // Starts from random pixels, so the bytes other than blue carry nothing of the disk.
    Bitmap32 coloured = fixtures::randomImage(grey.width(), grey.height(), 3);
    for (std::size_t i = 0; i < coloured.pixelCount(); ++i) {
        // The mask keeps the upper three bytes and clears the lowest, which then takes the blue of
        // the grey frame: 0x12345678 with a blue of 0x9A becomes 0x1234569A.
        coloured.pixels()[i] = (coloured.pixels()[i] & 0xFFFFFF00u) | blueOf(grey.pixels()[i]);
    }
    const std::optional<AutoLimbFit> fromGrey = findLimb(grey);
    const std::optional<AutoLimbFit> fromColoured = findLimb(coloured);
    ASSERT_TRUE(fromGrey.has_value());
    ASSERT_TRUE(fromColoured.has_value());
    // Compared exactly, not within a tolerance: equal blue bytes must lead through the same
    // arithmetic, so even a slight influence of another byte would show.
    EXPECT_EQ(fromColoured->circle.centerX, fromGrey->circle.centerX);
    EXPECT_EQ(fromColoured->circle.centerY, fromGrey->circle.centerY);
    EXPECT_EQ(fromColoured->circle.radius, fromGrey->circle.radius);
    EXPECT_EQ(fromColoured->pointsUsed, fromGrey->pointsUsed);
}

TEST(FindLimb, RefusesFramesWithoutAUsableDisk) {
    // With disk at 0 nothing rises above the sky of 100, and only the noise is left to mislead the
    // search.
    LimbScene onlyNoise = scene(300, 200, 150, 100, 80, 20);
    onlyNoise.sky = 100;
    onlyNoise.disk = 0;
    const struct {
        const char* name;
        Bitmap32 image;
        const char* reason;
    } cases[] = {
        {"empty", Bitmap32(), "empty"},
        {"blank", Bitmap32(200, 150, fixtures::grey(90)), "brighter than the background"},
        {"random bytes", fixtures::randomImage(256, 256, 7), "brighter than the background"},
        {"Gaussian noise", fixtures::limbDisk(onlyNoise), "brighter than the background"},
        {"tiny disk", fixtures::limbDisk(scene(200, 200, 100.5, 90.2, 6.5, 2)), "too small"},
        {"three quarters outside", fixtures::limbDisk(scene(300, 400, -0.4 * 150, 210.3, 150, 3)),
         "outside the frame"},
    };
    // The reason is matched as a part of the message, so the rest of the wording may change
    // freely. The second call leaves out whyNot, since a refusal must also work for callers that
    // do not ask for the reason.
    for (const auto& c : cases) {
        std::string whyNot;
        EXPECT_FALSE(findLimb(c.image, &whyNot).has_value()) << c.name;
        EXPECT_NE(whyNot.find(c.reason), std::string::npos) << c.name << ": " << whyNot;
        EXPECT_FALSE(findLimb(c.image).has_value()) << c.name;
    }
}

// Builds a fit directly, so the wording can be tested with exact figures. The ellipse's axes are
// 80 * axisRatio and 80: a ratio of 1.02 gives 81.6 by 80, shown as "axes 1.020" and "2.0 % oval".
AutoLimbFit quality(double rms, double axisRatio, double kept, LimbGap gap, double outside = 0) {
    const CircleFit circle{100, 100, 80};
    const EllipseFit ellipse{100, 100, 80 * axisRatio, 80, 0.3, rms, 600};
    return {circle, rms, 600, 640, ellipse, kept, gap, outside};
}

TEST(LimbQuality, SaysHowWellAndHowWideTheLimbWasFitted) {
    const LimbGap none{};
    // The half degree pins the rounding of the text: 60.5 is shown as 60, the even neighbour.
    const LimbGap noEdge{150, 60.5, LimbGapCause::NoEdge};
    const LimbGap offTheFit{300, 50, LimbGapCause::OffTheFit};
    // The table also fixes when a warning appears and in which order. A gap of 45 degrees with 90
    // % kept is not warned about, while 50 degrees with 86 % is; the oval warning comes before the
    // gap warning, joined by a semicolon. An arc of 0.4 degrees outside the frame is left out of
    // the text.
    const struct {
        AutoLimbFit fit;
        const char* text;
        const char* warning;
    } cases[] = {
        {quality(0.123, 1.0, 1.0, none), "RMS 0.12 px, axes 1.000, 100 % of limb, gap 0 deg", ""},
        {quality(0.3, 1.0, 0.83, noEdge), "RMS 0.30 px, axes 1.000, 83 % of limb, gap 60 deg",
         "the fit left out 60 deg of the limb, from 150 deg clockwise from the right: no clear "
         "edge was found there; check the limb"},
        {quality(0.3, 1.02, 0.86, offTheFit), "RMS 0.30 px, axes 1.020, 86 % of limb, gap 50 deg",
         "the disk is 2.0 % oval (axes 1.020): a circle leaves a crescent of it uncovered; make "
         "the disk round first; the fit left out 50 deg of the limb, from 300 deg clockwise from "
         "the right: the edges found there lie off the outline of the rest; check the limb"},
        {quality(3.5, 1.0, 0.9, {10, 45, LimbGapCause::NoEdge}),
         "RMS 3.50 px, axes 1.000, 90 % of limb, gap 45 deg",
         "the limb points lie 3.5 px RMS from the fitted circle; check the limb"},
        // The share counts the limb within the frame; what lies beyond is told apart.
        {quality(0.2, 1.0, 1.0, none, 140.6),
         "RMS 0.20 px, axes 1.000, 100 % of limb, gap 0 deg, "
         "141 deg outside the frame",
         ""},
        {quality(0.2, 1.0, 1.0, none, 0.4), "RMS 0.20 px, axes 1.000, 100 % of limb, gap 0 deg",
         ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(limbQualityText(c.fit), c.text);
        EXPECT_EQ(limbQualityWarning(c.fit), c.warning);
    }
}

// Full-disk captures as cameras and spectroheliographs write them, 1-3 % oval.
fixtures::SunScene capture(double flattening, double ovalAngle, double seeing) {
    // The radius of 240.3 is the longer half axis; flattening shortens the other one, so 0.02
    // makes it 235.5.
    fixtures::SunScene scene{620, 580, 309.4, 291.7, 240.3, 5};
    scene.flattening = flattening;
    scene.ovalAngle = ovalAngle;
    scene.seeingSigma = seeing;
    scene.noise = 0.002;
    return scene;
}

// The arc spans 1.6 radians, about 92 degrees. Its ends are not wrapped: a middle of 0.3 gives
// -0.5 to 1.1, across the direction 0.
fixtures::SunScene steppedOn(fixtures::SunScene scene, double middle, double width) {
    scene.steppedArc = {middle - 0.8, middle + 0.8, 0.5, width};
    return scene;
}

// The prominences are derived from the new disk level, 0.1 * 7680 = 768, so diskLevel has to be
// set first. A prominence level set by an earlier helper is overwritten.
fixtures::SunScene faintAndTwelveBit(fixtures::SunScene scene) {
    scene.diskLevel = 30 * 256;
    scene.prominenceLevel = 0.1 * scene.diskLevel;
    scene.cameraBits = 12;
    return scene;
}

// The rim and prominence levels are fractions of the disk level at this call; a later change of
// diskLevel would not carry over to them.
fixtures::SunScene busyLimb(fixtures::SunScene scene) {
    scene.rimLevel = 0.12 * scene.diskLevel;
    scene.prominenceLevel = 0.15 * scene.diskLevel;
    scene.fineStructure = 0.05;
    scene.filaments = 5;
    return scene;
}

struct Capture {
    const char* name;
    fixtures::SunScene scene;
    // Steps blurred into one fall, which no ray can place: the fit leaves their arc out and
    // says so.
    bool stepsLeftOut = false;
};

// Shared by the fitting test and the rounding test. Under blur 4, steps of 15 and 20 px are
// expected to be fitted, and only the steps of 10 px are expected to be left out.
const Capture kCaptures[] = {
    {"2 % wider than high, left side in two steps",
     steppedOn(capture(0.02, 0, 2), std::numbers::pi, 15)},
    {"3 % oval at 2.3 rad, top in steps of 20 px", steppedOn(capture(0.03, 2.3, 1.5), -1.6, 20)},
    {"1.2 % oval at 0.8 rad, faint, 12-bit", faintAndTwelveBit(capture(0.012, 0.8, 3))},
    {"blur 4, right side in steps of 15 px", steppedOn(capture(0.02, 1.2, 4), 0.3, 15)},
    {"faint, 12-bit, blur 4, bottom in steps of 20 px",
     faintAndTwelveBit(steppedOn(capture(0.02, 1.2, 4), 1.4, 20))},
    {"rim, prominences and filaments", busyLimb(capture(0.015, 0.4, 2))},
    {"rim, prominences, filaments and steps",
     busyLimb(steppedOn(capture(0.025, 2.9, 2.5), 2.0, 12))},
    {"round, sharp", capture(0, 0, 0)},
    {"faint, 12-bit, blur 4, right side in steps of 10 px",
     faintAndTwelveBit(steppedOn(capture(0.02, 1.2, 4), 0.3, 10)), true},
};

// An axis has no head or tail, so directions half a turn apart are the same. The remainder folds
// the difference into a quarter turn either way: 3.1 against 0 gives 0.04, not 3.1.
double axisDirectionError(double a, double b) {
    return std::abs(std::remainder(a - b, std::numbers::pi));
}

TEST(FindLimb, FitsTheWholeLimbOfOvalCaptures) {
    for (const Capture& c : kCaptures) {
        const fixtures::SunScene& s = c.scene;
        const std::optional<AutoLimbFit> fit = findLimb(fixtures::syntheticSunImage(s));
        ASSERT_TRUE(fit && fit->ellipse) << c.name;
        const EllipseFit& e = *fit->ellipse;
        EXPECT_NEAR(e.centerX, s.centreX, 1.0) << c.name;
        EXPECT_NEAR(e.centerY, s.centreY, 1.0) << c.name;
        // Relative to the radius of 240.3, 0.003 allows about 0.7 pixels.
        EXPECT_NEAR(e.major / s.radius, 1, 0.003) << c.name;
        EXPECT_NEAR(e.minor / (s.radius * (1 - s.flattening)), 1, 0.003) << c.name;
        // A round disk has no longest axis, so the fitted angle means nothing there.
        if (s.flattening >= 0.01) {
            EXPECT_LT(axisDirectionError(e.angle, s.ovalAngle), 0.1) << c.name;
        }
        const std::string warning = limbQualityWarning(*fit);
        if (c.stepsLeftOut) {
            EXPECT_GT(fit->widestGap.degrees, 45) << c.name;
            // Within the stepped arc, which runs across 0 degrees.
            const double gapMiddle = fit->widestGap.fromDegrees + fit->widestGap.degrees / 2;
            const double arcMiddle =
                (s.steppedArc.from + s.steppedArc.to) / 2 * 180 / std::numbers::pi;
            // The remainder takes out full turns: a gap from 332 degrees, 90 wide, has its middle
            // at 377, which is 0.2 degrees from an arc middle of 17.2.
            EXPECT_LT(std::abs(std::remainder(gapMiddle - arcMiddle, 360)), 20) << c.name;
            EXPECT_NE(warning.find("deg of the limb"), std::string::npos) << c.name << warning;
        } else {
            EXPECT_GT(fit->directionsKept, 0.9) << c.name;
            EXPECT_LT(fit->widestGap.degrees, 10) << c.name;
            EXPECT_LT(fit->outlineRms(), 0.7) << c.name;
            EXPECT_EQ(warning.find("deg of the limb"), std::string::npos) << c.name << warning;
        }
        // The oval warning must appear exactly for the flattened captures: the mildest, 1.2 %, has
        // it and the round one does not.
        EXPECT_EQ(warning.find("% oval") != std::string::npos, s.flattening > 0.01) << c.name;
    }
}

// The ellipse of the first fit drives the correction and a second search judges it, so an error in
// either step shows. A flattening of 3 % means an axis ratio of 1.031 before; afterwards it must
// be below 1.003. The capture whose steps are left out goes through this too, so its ellipse must
// hold without that arc.
TEST(RoundDisk, BringsTheLimbOfOvalCapturesToACircle) {
    for (const Capture& c : kCaptures) {
        const Bitmap32 frame = fixtures::syntheticSunImage(c.scene);
        const std::optional<AutoLimbFit> before = findLimb(frame);
        ASSERT_TRUE(before && before->ellipse) << c.name;
        const std::optional<AutoLimbFit> after = findLimb(roundDisk(frame, *before->ellipse));
        ASSERT_TRUE(after) << c.name;
        EXPECT_LT(after->rmsResidual, 1.0) << c.name;
        EXPECT_LT(after->axisRatio(), 1.003) << c.name;
        EXPECT_EQ(limbQualityWarning(*after).find("% oval"), std::string::npos) << c.name;
    }
}

}  // namespace
}  // namespace pyrelume

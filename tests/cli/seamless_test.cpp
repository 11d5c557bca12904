/*
 * Checks the join between the disk and the prominences around it by measuring pictures dumped from
 * scripted sessions. SeamlessSession writes a synthetic sun of known centre and radius, a script
 * loads it, fits the limb and composes, and profileOf turns the dumped result into brightness by
 * distance from the limb. Since the geometry is known, the tests can set limits on rings and gaps
 * instead of comparing with stored pictures. The remaining tests cover how the check box is stored
 * and how an oval disk is made round.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>

#include "image/image16_convert.h"
#include "radial_profile.h"
#include "script_harness.h"
#include "synthetic_sun.h"

namespace pyrelume {
namespace {

// Profiles are on a 16-bit scale, so a limit of 0.03 of this is about 1966 levels.
constexpr double kFullScale = 65535;

// A frame as a 12-bit camera with poor seeing writes it: radius 90 at (130.3, 120.6), a bright
// spicule rim, loaded at camera dynamic 12.
struct SeamlessSession : LoadedSession {
    fixtures::SunScene scene{260, 240, 130.3, 120.6, 90, 4};

    // The picture is written in the body because the scene must be filled in first, and `source`
    // already exists through the base class. A ratio of 1 gives a flattening of 0; 1.025 gives 1 -
    // 1/1.025, about 0.024.
    explicit SeamlessSession(double axisRatio = 1.0) : LoadedSession("12") {
        scene.diskLevel = 40000;
        scene.seeingSigma = 3;
        // 0.06 of the disk level 40000 is a rim of 2400.
        scene.rimLevel = 0.06 * scene.diskLevel;
        scene.cameraBits = 12;
        scene.flattening = 1 - 1 / axisRatio;
        scene.ovalAngle = 0.4;
        fixtures::writeGrayTiff(source, scene.width, scene.height, 16,
                                fixtures::syntheticSun(scene));
    }

    // Reads as empty while no settings file exists, so searching it for a key then finds nothing.
    std::string settings() const {
        std::ifstream ini(home / "pyrelume.ini");
        return {std::istreambuf_iterator<char>(ini), {}};
    }
};

// Distances count from the scene's radius, from 10 pixels inside the limb to 30 outside. The scene
// passed in must describe where the disk lies in this image, or the profile is taken around the
// wrong centre.
fixtures::RadialProfile profileOf(const Bitmap32& image, const fixtures::SunScene& scene) {
    return fixtures::radialProfile(widenTo16Bits(image, 1), scene.centreX, scene.centreY,
                                   scene.radius, -10, 30);
}

TEST(SeamlessBox, InsertJoinsDiskAndProminencesWithoutRingAndKeepsTheName) {
    SeamlessSession s;
    // Both composites come from one load and one limb fit, so they differ only in how they are
    // joined. The undo before the second copy keeps the plain paste from landing on top of the
    // seamless result.
    const ScriptRun run = s.run(
        "set CheckBoxSeamless 1\nclick PanelAutoLimb\n"
        "click ButtonCopyHighToLow\n" +
        s.dump("right", "seamless") +
        "set CheckBoxSeamless 0\nset CheckBoxBlendH2L 0\nclick CopyUndo\n"
        "click ButtonCopyHighToLow\n" +
        s.dump("right", "pasted"));
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(s.saved("BlendedVersion.jpg"));
    const fixtures::RadialProfile seamless = profileOf(s.dumped("seamless"), s.scene);
    const fixtures::RadialProfile pasted = profileOf(s.dumped("pasted"), s.scene);
    // The disk's brightness just inside the limb is the reference that the pixels outside it are
    // held to.
    const double edge = seamless.mean(-8, -4);
    for (int d = 1; d <= 8; ++d) {
        EXPECT_LE(seamless.at(d), edge + 0.03 * kFullScale) << d;
    }
    // The limit above catches a bright ring; this one catches the opposite fault, a dark gap
    // between disk and prominences.
    EXPECT_LE(seamless.deepestValley(-4, 8), 0.03 * kFullScale);
    double brightest = 0;
    for (int d = 1; d <= 8; ++d) {
        brightest = std::max(brightest, pasted.at(d));
    }
    // The plain paste has to break the limit that the seamless one keeps. Without this, a scene
    // with no ring at all would pass the test and prove nothing.
    EXPECT_GT(brightest, edge + 0.03 * kFullScale) << "the paste shows the ring";
    // Suppressing the ring must not dim what lies further out: at least 80 percent of the pasted
    // brightness has to remain.
    for (int d = 6; d <= 30; ++d) {
        EXPECT_GE(seamless.at(d), 0.8 * pasted.at(d)) << d;
    }
}

// A frame sharpened at load shows its sharpened disk in the seamless composite too, not the
// file's unsharpened one.
TEST(SeamlessBox, StartsFromTheSourceTheLoadSharpened) {
    SeamlessSession s;
    s.scene.fineStructure = 0.05;
    // The constructor has already written the picture without fine structure, so it is written
    // again after the scene changes.
    fixtures::writeGrayTiff(s.source, s.scene.width, s.scene.height, 16,
                            fixtures::syntheticSun(s.scene));
    // Calls runScript directly because the session's own run() puts its script after the load, and
    // sharpening has to be set before the load click.
    const ScriptRun run = runScript(
        s.home.path(), "set CheckBoxSharpen 1\nset EditSharpenLR 2:20\nset CameraBit 12\ndialog " +
                           s.source.string() +
                           "\nclick ButtonLoadImage\nset CheckBoxSeamless 1\n"
                           "click PanelAutoLimb\nclick ButtonCopyHighToLow\n" +
                           s.dump("left", "left") + s.dump("right", "right"));
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const Bitmap32 left = s.dumped("left");
    const Bitmap32 right = s.dumped("right");
    int worst = 0;
    for (int y = 0; y < left.height(); ++y) {
        for (int x = 0; x < left.width(); ++x) {
            // Stays within 0.8 of the radius, 72 of 90 pixels, to keep clear of the transition at
            // the limb, where the two images may differ.
            if (std::hypot(x - s.scene.centreX, y - s.scene.centreY) < 0.8 * s.scene.radius) {
                worst =
                    std::max(worst, std::abs(redOf(left.pixel(x, y)) - redOf(right.pixel(x, y))));
            }
        }
    }
    // One 8-bit level is left for rounding.
    EXPECT_LE(worst, 1);
}

TEST(SeamlessBox, IsStoredWhenTickedAndReadAtStart) {
    SeamlessSession s;
    EXPECT_EQ(s.settings().find("CheckBoxSeamless"), std::string::npos)
        << "a load alone does not store it";
    // No picture is loaded here, so the tick itself must write the setting. The next run is a new
    // session that can learn of it only from the file.
    runScript(s.home.path(), "set CheckBoxSeamless 1\n");
    EXPECT_NE(s.settings().find("CheckBoxSeamless=1"), std::string::npos);
    const ScriptRun next = runScript(s.home.path(),
                                     "print CheckBoxSeamless\n"
                                     "set CheckBoxSeamless 0\n");
    EXPECT_NE(next.out.find("CheckBoxSeamless: checked=1"), std::string::npos) << next.out;
    EXPECT_NE(s.settings().find("CheckBoxSeamless=0"), std::string::npos);
}

TEST(SeamlessBox, MoveCarriesTheWholeTransitionWithTheDisk) {
    SeamlessSession s;
    const ScriptRun run = s.run(
        "set CheckBoxSeamless 1\nclick PanelAutoLimb\n"
        "set EditXMove 10\nset EditYMove -5\nclick ButtonMove\n" +
        s.dump("right", "moved") + s.dump("left", "left"));
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(s.saved("Moved.jpg"));
    const Bitmap32 moved = s.dumped("moved");
    const Bitmap32 left = s.dumped("left");
    // A move of (10, -5) takes the pixel at (130, 120) to (140, 115).
    EXPECT_NEAR(blueOf(moved.pixel(140, 115)), blueOf(left.pixel(130, 120)), 1);
    // The profile has to be taken around the moved centre, (140.3, 115.6), so a copy of the scene
    // is shifted to match.
    fixtures::SunScene shifted = s.scene;
    shifted.centreX += 10;
    shifted.centreY -= 5;
    const fixtures::RadialProfile profile = profileOf(moved, shifted);
    const double edge = profile.mean(-8, -4);
    for (int d = 1; d <= 8; ++d) {
        EXPECT_LE(profile.at(d), edge + 0.03 * kFullScale) << d;
    }
}

TEST(RoundDisk, MakesAnOvalDiskRoundAndSaysHowWellItFits) {
    // The quality is printed before and after rounding, so the output holds two reports to
    // compare.
    SeamlessSession s(1.025);
    const ScriptRun run = s.run(
        "click PanelAutoLimb\nprint PanelLimbQuality\n"
        "click PanelRoundDisk\nprint PanelLimbQuality\n"
        "set CheckBoxSeamless 1\nclick ButtonCopyHighToLow\n");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    const std::size_t first = run.out.find("PanelLimbQuality: caption=\"RMS ");
    ASSERT_NE(first, std::string::npos) << run.out;
    EXPECT_NE(run.out.find("axes 1.02", first), std::string::npos) << run.out;
    const std::size_t second = run.out.find("PanelLimbQuality: caption=\"RMS ", first + 1);
    ASSERT_NE(second, std::string::npos) << run.out;
    // Cut off at the line's end so that only the second report can satisfy the check below.
    const std::string after = run.out.substr(second, run.out.find('\n', second) - second);
    EXPECT_TRUE(after.find("axes 1.00") != std::string::npos) << after;
    EXPECT_TRUE(s.saved("BlendedVersion.jpg"));
    // The oval disk's fit is told as a warning once; the round one's is not.
    const std::size_t warning = run.out.find("message: Auto Limb: the disk is 2.");
    ASSERT_NE(warning, std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("message: Auto Limb:", warning + 1), std::string::npos) << run.out;
}

}  // namespace
}  // namespace pyrelume

/*
 * Drives the window through scripts of mouse clicks and control settings, then checks the printed
 * answers, the saved files and the bitmaps dumped along the way. DiskSession puts a synthetic sun
 * on disk before a script runs, and kClicks gives that script a fitted circle, which the copy,
 * move and undo buttons then work on. Expected pictures are rebuilt here by calling copyDisk and
 * blendSeam directly, so those tests check that clicks, controls and bitmaps reach these functions
 * correctly, not the functions themselves. Dumps are snapshots: their place in the script decides
 * which state they show.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "disk/disk_copy.h"
#include "disk/seam_blend.h"
#include "fixture_files.h"
#include "image/atomic_file.h"
#include "image/png_writer.h"
#include "script_harness.h"
#include "synthetic_sun.h"
#include "test_images.h"

namespace pyrelume {
namespace {

namespace fs = std::filesystem;

// A 16-bit frame with a disk of radius 80 at (120, 100), loaded at camera dynamic 12;
// the three limb clicks below fit exactly that circle.
struct DiskSession : LoadedSession {
    // The points lie 80 left of, above and right of (120, 100), so centre and radius come out as
    // whole numbers.
    static constexpr const char* kClicks =
        "mouse ImageHigh left 40 100\nmouse ImageHigh left 120 20\nmouse ImageHigh left 200 100\n";

    // The base is built first and supplies the path in source; the frame must be written there
    // before run is called.
    DiskSession() : LoadedSession("12") {
        const fixtures::SunScene scene{240, 200, 120, 100, 80, 5};
        fixtures::writeGrayTiff(source, scene.width, scene.height, 16,
                                fixtures::syntheticSun(scene));
    }
};

TEST(LimbPoints, ThreeClicksFitDrawAndReportTheDisk) {
    DiskSession s;
    // The click at (5, 5) comes after the circle is complete, so it must neither be counted nor
    // leave a mark.
    const ScriptRun run =
        s.run(std::string(DiskSession::kClicks) + "mouse ImageHigh left 5 5\nprint PanelCercle\n" +
              "print EditKmPix\nstate\n" + s.dump("left", "marked") +
              s.dump("HighLayerBitmapBKP", "clean"));
    // The scale is 8687.5 km per pixel, which times the radius of 80 makes 695000 km. Caption and
    // edit field drop the fraction while KmPix keeps it. The surface of 48000 equals the frame's
    // 240 x 200 pixels.
    EXPECT_NE(run.out.find("PanelCercle: caption=\"Disk: Center=(120, 100), Radius=80, "
                           "Surf.=(6E3), Km/Pix=(8687)\" enabled=1\n"
                           "EditKmPix: text=\"8687\" enabled=1\n"
                           "ClickCount=3\nClickPoints=40,100;120,20;200,100\n"
                           "CircleCenter=120,100\nCircleRadius=80\nCircleDrawn=1\n"
                           "KmPix=8687.500000\nWindowSurface=48000\n"),
              std::string::npos)
        << run.out;
    std::ifstream ini(s.home / "pyrelume.ini");
    const std::string text{std::istreambuf_iterator<char>(ini), {}};
    EXPECT_NE(text.find("EditKmPix=8687"), std::string::npos);

    const Bitmap32 marked = s.dumped("marked");
    const Bitmap32 clean = s.dumped("clean");
    // One pixel diagonally from the click at (40, 100), so this is a corner of the mark.
    EXPECT_EQ(marked.pixel(41, 101), color32(0, 0, 128, 0)) << "3 x 3 green mark";
    EXPECT_EQ(marked.pixel(5, 5), clean.pixel(5, 5)) << "a fourth click changes nothing";
    // The lowest point of the circle, 100 + 80, is far from the three clicks, so only the drawn
    // circle can have coloured it.
    EXPECT_EQ(marked.pixel(120, 180), color32(0, 255, 0, 0)) << "red circle on the limb";
    EXPECT_EQ(marked.pixel(120, 100), clean.pixel(120, 100)) << "outline only";
}

TEST(LimbPoints, RefusedFitsAndTheRightClickReset) {
    DiskSession s;
    // Points on one diagonal define no circle. They still fill the three places, so the click at
    // (50, 50) does not replace any of them. Copy and Move must then each answer with a message,
    // and the right click empties the list, while the middle click adds no output.
    const ScriptRun run = s.run(
        "mouse ImageHigh left 0 0\nmouse ImageHigh left 1 1\nmouse ImageHigh left 2 2\n"
        "mouse ImageHigh left 50 50\nstate\nclick ButtonCopyHighToLow\nclick ButtonMove\n"
        "mouse ImageHigh right 3 3\nmouse ImageHigh middle 3 3\nstate\n" +
        s.dump("left", "reset") + s.dump("HighLayerBitmapBKP", "clean"));
    EXPECT_NE(run.out.find("message: Wrong points (they are too close or quasi aligned)... "
                           "Circle unavailable.\nClickCount=3\nClickPoints=0,0;1,1;2,2\n"
                           "CircleCenter=0,0\nCircleRadius=0\nCircleDrawn=0\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("message: Undefined circle.\nmessage: Undefined circle.\n"
                           "ClickCount=0\nClickPoints=\n"),
              std::string::npos)
        << run.out;
    EXPECT_TRUE(fixtures::sameImage(s.dumped("reset"), s.dumped("clean")));
}

// A script can click where no person can: a mark whose corners leave 32 bits is an overflow
// shown in the error box, and the click is not counted (found by the session-script fuzzer,
// where the corners were undefined behaviour).
TEST(LimbPoints, AClickAtTheEdgeOf32BitsIsAnOverflow) {
    DiskSession s;
    // The mark reaches one pixel to each side of the click. The first click would need x =
    // -2147483649 and the second y = 2147483648, both outside 32 bits. The third reaches y =
    // -2147483648, which still fits, so it alone is counted and the two free places print as 0,0.
    const ScriptRun run = s.run(
        "mouse ImageHigh left -2147483648 5\nmouse ImageHigh left 5 2147483647\n"
        "mouse ImageHigh left 2147483645 -2147483647\nstate\n");
    EXPECT_NE(run.out.find("error: Integer overflow\nerror: Integer overflow\nClickCount=1\n"
                           "ClickPoints=2147483645,-2147483647;0,0;0,0\n"),
              std::string::npos)
        << run.out;
}

TEST(DiskInsertion, PastesTheDiskBlendsTheSeamAndSaves) {
    for (const bool blend : {false, true}) {
        DiskSession s;
        // "before" must be dumped ahead of the copy. The left picture comes from the backup
        // bitmap, which is free of the click marks, because the pasted disk must not carry them.
        const ScriptRun run = s.run(std::string(DiskSession::kClicks) + "set CheckBoxBlendH2L " +
                                    (blend ? "1" : "0") + "\n" + s.dump("right", "before") +
                                    s.dump("HighLayerBitmapBKP", "left") +
                                    "click ButtonCopyHighToLow\n" + s.dump("right", "after"));
        ASSERT_EQ(run.status, 0) << run.err;
        Bitmap32 expected = s.dumped("before");
        copyDisk(s.dumped("left"), expected, {120, 100}, 80, {0, 0});
        if (blend) {
            blendSeam(expected, {120, 100}, 80);
        }
        EXPECT_TRUE(fixtures::sameImage(s.dumped("after"), expected)) << blend;
        // Exactly one of the two names may appear, depending on the check box.
        EXPECT_EQ(s.saved("BlendedVersion.jpg"), blend);
        EXPECT_EQ(s.saved("Un-BlendedVersion.jpg"), !blend);
    }
}

TEST(DiskMovement, MovesFromTheFittedPlaceIntoAFreshRightImage) {
    DiskSession s;
    // Move is clicked twice with the same offsets. The expected picture has one disk, displaced
    // once by (10, -5) on the untouched backup, so neither the inserted disk nor the first move
    // may remain, and offsets must not add up.
    const ScriptRun run =
        s.run(std::string(DiskSession::kClicks) + s.dump("LowLayerBitmapBKP", "backup") +
              s.dump("HighLayerBitmapBKP", "left") + "click ButtonCopyHighToLow\n" +
              "set EditXMove 10\nset EditYMove -5\nclick ButtonMove\nclick ButtonMove\n" +
              s.dump("right", "moved") + "set EditXMove 5000\nleave EditXMove\nprint EditXMove\n" +
              "set EditXMove abc\nclick ButtonMove\n");
    Bitmap32 expected = s.dumped("backup");
    copyDisk(s.dumped("left"), expected, {120, 100}, 80, {10, -5});
    EXPECT_TRUE(fixtures::sameImage(s.dumped("moved"), expected));
    EXPECT_TRUE(s.saved("Moved.jpg"));
    // Leaving the field brings 5000 down to 1000. Text that is no number is reported when Move
    // needs it.
    EXPECT_NE(run.out.find("EditXMove: text=\"1000\" enabled=1\n"
                           "error: 'abc' is not a valid integer value\n"),
              std::string::npos)
        << run.out;
}

TEST(Undo, RestoresBothImagesAsLoaded) {
    DiskSession s;
    const ScriptRun run =
        s.run(std::string(DiskSession::kClicks) +
              "click ButtonCopyHighToLow\nclick CopyUndo\nstate\n" + s.dump("right", "right") +
              s.dump("left", "left") + s.dump("LowLayerBitmapBKPOrig", "rightOrig") +
              s.dump("HighLayerBitmapBKPOrig", "leftOrig"));
    EXPECT_NE(run.out.find("CircleDrawn=1\n"), std::string::npos) << "the circle stays usable";
    EXPECT_TRUE(fixtures::sameImage(s.dumped("right"), s.dumped("rightOrig")));
    EXPECT_TRUE(fixtures::sameImage(s.dumped("left"), s.dumped("leftOrig")));

    // With nothing loaded the message must be the whole output, hence the exact comparison.
    fixtures::TempFolder empty;
    EXPECT_EQ(runScript(empty.path(), "click CopyUndo\n").out, "message: No image backup found!\n");
}

TEST(Undo, AfterAnEightBitLoadTheRightImageIsTheLowLayerAgain) {
    DiskSession s;
    // The frame is loaded by the script itself, after CameraBit is set to 8, so runScript is used
    // here instead of s.run. Clearing the right image to black gives the undo something to
    // restore.
    const ScriptRun run =
        runScript(s.home.path(), "set CameraBit 8\ndialog " + s.source.string() +
                                     "\nclick ButtonLoadImage\nclick PanelClearRightToBlack\n"
                                     "click CopyUndo\n" +
                                     s.dump("right", "right") + s.dump("LowLayerBitmap", "low"));
    ASSERT_EQ(run.status, 0);
    EXPECT_TRUE(fixtures::sameImage(s.dumped("right"), s.dumped("low")));
}

TEST(Planets, ShiftClickPastesThePlanetToScale) {
    DiskSession s;
    // Opaque blue except for one corner pixel, which is white with alpha 0. The file has to be in
    // the home folder before the script starts.
    Bitmap32 earth(20, 20, color32(255, 0, 0, 255));
    earth.setPixel(0, 0, color32(0, 255, 255, 255));
    writeFileAtomically((s.home / "Earth.PNG").string(), encodePng(earth, PngChannels::Rgba));
    // "plain" is dumped after an ordinary click at the same place, so the two dumps differ only by
    // what shift adds. The later clicks provoke, in order, a scale that is no number, a scale of
    // zero, and an error after another planet is chosen, of which only the start is checked.
    const ScriptRun run = s.run("set EditKmPix 992\nmouse ImageLow left 30 40\n" +
                                s.dump("right", "plain") + "mouse ImageLow left 30 40 shift\n" +
                                s.dump("right", "earth") + s.dump("planet", "picture") +
                                "set EditKmPix abc\nmouse ImageLow right 1 1\n"
                                "set EditKmPix 0\nmouse ImageLow left 1 1 shift\n"
                                "set RadioGroupAddPlanet 1\nmouse ImageLow left 1 1\n");
    const Bitmap32 plain = s.dumped("plain");
    const Bitmap32 withEarth = s.dumped("earth");
    EXPECT_TRUE(fixtures::sameImage(s.dumped("picture"), earth));
    // 12742 / 992 km rounds to 13 pixels: (24, 34) to (36, 46) around the click.
    EXPECT_EQ(withEarth.pixel(30, 40), color32(255, 0, 0, 255));
    // The last pixel inside the pasted square; columns 37 and 23 are the first outside it on
    // either side, so a size or position wrong by one pixel shows.
    EXPECT_EQ(withEarth.pixel(36, 46), color32(255, 0, 0, 255));
    EXPECT_EQ(withEarth.pixel(37, 40), plain.pixel(37, 40));
    EXPECT_EQ(withEarth.pixel(23, 40), plain.pixel(23, 40));
    EXPECT_NE(run.out.find("message: Une erreur s'est produite : 'abc' is not a valid integer "
                           "value\nmessage: Une erreur s'est produite : Division by zero\n"
                           "error: "),
              std::string::npos)
        << run.out;
}

}  // namespace
}  // namespace pyrelume

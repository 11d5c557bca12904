#include <gtest/gtest.h>

#include <fstream>

#include "colour/palette.h"
#include "colour/tone.h"
#include "fixture_files.h"
#include "image/bmp_writer.h"
#include "script_harness.h"
#include "test_images.h"

namespace pyrelume {
namespace {

namespace fs = std::filesystem;

// A 256-row strip whose row r is (r, 255 - r, 7): gray g takes row 255 - g when colorizing.
Bitmap32 rampStrip() {
    Bitmap32 strip(2, 256);
    for (int r = 0; r < 256; ++r) {
        for (int x = 0; x < 2; ++x) {
            strip.setPixel(
                x, r,
                color32(255, static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(255 - r), 7));
        }
    }
    return strip;
}

// An 8-bit session over a small gradient picture, with the "Bright" strip beside the program.
struct ColourSession : LoadedSession {
    ColourSession() : LoadedSession("8") {
        std::vector<std::uint16_t> samples(16 * 8);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            samples[i] = static_cast<std::uint16_t>(i * 2);
        }
        fixtures::writeGrayTiff(source, 16, 8, 8, samples);
        fixtures::writeBytes(home / "HalphaPaletteBright.bmp", encodeBmp(rampStrip()));
    }
};

TEST(Colouring, YesColoursSavesAndRefreshesTheWorkingBackups) {
    struct Case {
        const char* button;
        const char* image;
        PaletteDirection direction;
        const char* file;
    };
    const Case cases[] = {
        {"TColorization", "right", PaletteDirection::Colorize, "Colorization.jpg"},
        {"SColorization", "left", PaletteDirection::Colorize, "SColorization.jpg"},
        {"TNegClz", "right", PaletteDirection::Negative, "NegativeColoring.jpg"},
        {"SNegClz", "left", PaletteDirection::Negative, "SNegativeColoring.jpg"},
    };
    for (const Case& c : cases) {
        ColourSession s;
        const ScriptRun run =
            s.run("click PanelClearRightToBlack\n" + s.dump(c.image, "before") + "answer yes\n" +
                  "click " + c.button + "\n" + s.dump(c.image, "after") +
                  s.dump("HighLayerBitmapBKP", "highBackup") +
                  s.dump("LowLayerBitmapBKP", "lowBackup") + s.dump("right", "right"));
        ASSERT_EQ(run.status, 0) << run.err;
        const Bitmap32 expected = colourThroughPalette(
            s.dumped("before"), readPaletteStrip((s.home / "HalphaPaletteBright.bmp").string()),
            c.direction);
        EXPECT_TRUE(fixtures::sameImage(s.dumped("after"), expected)) << c.button;
        EXPECT_TRUE(s.saved(c.file)) << c.button;
        const bool left = std::string(c.image) == "left";
        EXPECT_EQ(s.dumped("highBackup") == expected, left) << c.button;
        // The source negative also keeps the (black) right image as the right working backup.
        const bool rightBackupIsRight = !left || c.direction == PaletteDirection::Negative;
        EXPECT_EQ(s.dumped("lowBackup") == s.dumped("right"), rightBackupIsRight) << c.button;
    }
}

TEST(Colouring, NoSavesAsIsAndCancelDoesNothing) {
    ColourSession s;
    const ScriptRun run =
        s.run(s.dump("right", "before") + "answer no\nclick TColorization\n" +
              "answer cancel\nclick TNegClz\nclick SNegClz\n" + s.dump("right", "after"));
    EXPECT_NE(run.out.find("confirm: Do you want to (re)Colorize [Yes] or save as is [No] ? -> no\n"
                           "confirm: Do you want to (re)Neg-Colorize [Yes] or save as is [No] ? -> "
                           "cancel\nconfirm: Do you want to (re)Neg-Colorize [Yes] or save as is "
                           "[No] ? -> cancel\n"),
              std::string::npos)
        << run.out;
    EXPECT_TRUE(s.saved("Colorization.jpg"));
    EXPECT_FALSE(s.saved("NegativeColoring.jpg"));
    EXPECT_EQ(s.dumped("after"), s.dumped("before"));
}

TEST(Colouring, FailuresLeaveTheImageAndNameTheirCause) {
    ColourSession s;
    const ScriptRun run =
        s.run(s.dump("right", "before") +
              "set RadioGroupPalettes 3\nanswer yes\nclick TColorization\n"
              "answer yes\nclick TNegClz\nset RadioGroupPalettes 0\nset RadioGroupSavings -1\n"
              "answer yes\nclick TColorization\n" +
              s.dump("right", "after"));
    const std::string user1 = (s.home / "User1.bmp").string();
    EXPECT_NE(run.out.find("-> yes\nmessage: Non existing color Palette! cannot open file"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("-> yes\nerror: cannot open file"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("-> yes\nmessage: Non existing color Palette! Unsupported format\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(s.dumped("after"), s.dumped("before"));

    fixtures::TempFolder empty;
    EXPECT_EQ(runScript(empty.path(), "click SColorization\nclick TNegClz\n").out,
              "message: There is no image to colour: load an image first.\n"
              "message: There is no image to colour: load an image first.\n");
}

TEST(Tone, GammaAndStretchChangeTheWorkTarget) {
    ColourSession s;
    const ScriptRun run = s.run(s.dump("left", "left0") + s.dump("right", "right0") +
                                "click ButtonGammaMoins\n" + s.dump("left", "left1") +
                                "click PanelLR\nclick ButtonGammaplus\nclick ButtonStretch\n" +
                                "state\n" + s.dump("right", "right1"));
    Bitmap32 left = s.dumped("left0");
    adjustGamma(left, 0.9f);
    EXPECT_TRUE(fixtures::sameImage(s.dumped("left1"), left));
    Bitmap32 right = s.dumped("right0");
    adjustGamma(right, 1.1f);
    stretchImage(right);
    EXPECT_TRUE(fixtures::sameImage(s.dumped("right1"), right));
    EXPECT_NE(run.out.find("FlagStretch=1\n"), std::string::npos);

    // Ten black and ten white pixels at least: nothing left to stretch.
    std::vector<std::uint16_t> blackAndWhite(40, 0);
    std::fill(blackAndWhite.begin() + 20, blackAndWhite.end(), 255);
    fixtures::writeGrayTiff(s.source, 8, 5, 8, blackAndWhite);
    EXPECT_TRUE(s.run("click ButtonStretch\n")
                    .out.starts_with("message: Image already stretched ... No visible changes!\n"));
}

TEST(Batch, ColoursAFolderAndCountsItsFiles) {
    ColourSession s;
    const fs::path folder = s.home / "night";
    fs::create_directory(folder);
    Bitmap32 gray(4, 3, color32(255, 10, 10, 10));
    fixtures::writeBytes(folder / "b.bmp", encodeBmp(gray));
    fixtures::writeGrayTiff(folder / "a.TIF", 4, 3, 8, std::vector<std::uint16_t>(12, 200));
    fixtures::writeBytes(folder / "skip.tiff", {1, 2, 3});
    fs::create_directory(s.home / "empty");
    const ScriptRun run = runScript(
        s.home.path(), "dialog " + folder.string() +
                           "\nclick PanelLoadDir\nprint PanelCountColorize\n"
                           "dialog cancel\nclick PanelLoadDir\nset RadioGroupPalettes -1\ndialog " +
                           folder.string() +
                           "\nclick PanelLoadDir\nset RadioGroupPalettes 0\n"
                           "dialog " +
                           (s.home / "empty").string() + "\nclick PanelLoadDir\n");
    EXPECT_EQ(run.out,
              "message: Batch colorization completed successfully.\n"
              "PanelCountColorize: caption=\"2\" enabled=1\n"
              "message: No palette selected.\n"
              "message: No valid grayscale images found in the selected directory.\n");
    EXPECT_TRUE(fs::exists(folder / "b-Clr.png"));
    EXPECT_TRUE(fs::exists(folder / "a-Clr.png"));
    EXPECT_FALSE(fs::exists(folder / "skip-Clr.png"));
    // Gray 200 takes row 55 of the ramp.
    EXPECT_EQ(readRgbaPng(folder / "a-Clr.png").pixel(0, 0), color32(255, 55, 200, 7));
}

TEST(ProminenceImage, ReplacesTheRightImageInEightBitMode) {
    ColourSession s;
    const fs::path prominences = s.home / "proms.png";
    std::vector<std::uint16_t> samples(20 * 10, 0x12FF);
    fixtures::writeGrayPng(prominences, 20, 10, 16, samples, 100000);
    fixtures::writeBytes(s.home / "bad.png", {'n', 'o'});
    const ScriptRun run =
        s.run("dialog cancel\nclick LoadProms\ndialog \"\"\nclick LoadProms\ndialog " +
              (s.home / "bad.png").string() + "\nclick LoadProms\ndialog " + prominences.string() +
              "\nclick LoadProms\nprint LoadProms\nprint ImageLow\n" +
              s.dump("LowLayerBitmapBKP", "bkp"));
    EXPECT_NE(run.out.find("message: No selection!\nmessage: Error when loading second image!\n"
                           "message: Attention : sizes are different !\n"
                           "LoadProms: caption=\"Load Prominence Image\" enabled=1\n"
                           "ImageLow: width=20 height=10\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(s.dumped("bkp").pixel(3, 3), color32(255, 0x12, 0x12, 0x12));

    fixtures::TempFolder empty;
    EXPECT_EQ(runScript(empty.path(), "set CameraBit 8\nleave CameraBit\ndialog " +
                                          prominences.string() + "\nclick LoadProms\n")
                  .out,
              "message: Error when loading second image!\n");
}

}  // namespace
}  // namespace pyrelume

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "form_harness.h"
#include "intake/denoise.h"
#include "intake/recombine.h"
#include "intake/split.h"
#include "special_files.h"

namespace pyrelume {
namespace {

using fixtures::FormHarness;

const std::string kThreePoints =
    "Now either colorize Source image first or directly left click on 3 successive points (as "
    "far away from each other, see Pyrelume Internet page), with great care, very precisely on "
    "the Sun limb in left image ! Right click to Undo / Reset green points.";
const char* const kLoadControls[] = {"ButtonLoadImage", "CameraBit", "BG", "RadioGroup1",
                                     "CheckBoxGaussian"};

// A 5 x 4 16-bit picture: a bright disk corner, a limb and faint prominences.
std::vector<std::uint16_t> sunSamples() {
    return {0x0100, 0x0300, 0x0A00, 0x4400, 0xFF00,  //
            0x0200, 0x0500, 0x1234, 0x5000, 0xFFFF,  //
            0x0000, 0x0800, 0x2000, 0x8000, 0xF000,  //
            0x0100, 0x0100, 0x0300, 0x1211, 0xE000};
}

Bitmap32 decodedGray(const std::vector<std::uint16_t>& samples, int width, int height) {
    Bitmap32 decoded(width, height);
    for (int i = 0; i < width * height; ++i) {
        const auto v = static_cast<std::uint8_t>(samples[i] * 255u / 65535u);
        decoded.pixels()[i] = color32(255, v, v, v);
    }
    return decoded;
}

TEST(FormStart, LoadControlsStartAsDesigned) {
    FormHarness h;
    EXPECT_EQ(h.controls.windowCaption(), "Pyrelume V1.41");
    EXPECT_FALSE(h.controls.enabled("StartClick"));
    EXPECT_FALSE(h.controls.enabled("LoadProms"));
    for (const char* name : kLoadControls) {
        EXPECT_TRUE(h.controls.enabled(name)) << name;
    }
    EXPECT_EQ(h.controls.text("CameraBit"), "14");
    EXPECT_EQ(h.controls.text("BG"), "5");
    EXPECT_EQ(h.controls.itemIndex("RadioGroup1"), 1);
    EXPECT_TRUE(h.controls.checked("CheckBoxGaussian"));
    EXPECT_EQ(h.controls.text("EditSuffix"), "-");
    EXPECT_TRUE(h.form.state().FlagLeft);
    EXPECT_FALSE(h.form.state().FlagRight());
    EXPECT_TRUE(h.form.state().ImageHigh.empty());
}

TEST(FormStart, OnlyAPlainEightEnablesTheProminenceLoad) {
    for (const auto& [text, enables] :
         {std::pair{" 8", false}, {"08", false}, {"8 ", false}, {"10", false}, {"8", true}}) {
        FormHarness h;
        h.controls.setText("CameraBit", text);
        h.form.leave("CameraBit");
        EXPECT_EQ(h.controls.enabled("LoadProms"), enables) << '"' << text << '"';
    }
}

TEST(LoadCommand, RefusedOrCancelledChoicesChangeNothingButTheButton) {
    struct Case {
        std::optional<std::string> choice;
        std::string message;
    };
    for (const Case& c :
         {Case{std::nullopt, "Aborted ... "}, Case{"/data/sun.tiff", "Aborted ... .tiff"},
          Case{"/data/sun.JPG", "Aborted ... .jpg"}, Case{"", "No selection!"},
          Case{"/data/sun", "Aborted ... "}}) {
        FormHarness h;
        h.host.queueDialog(c.choice);
        h.form.ButtonLoadSplitClick();
        EXPECT_EQ(h.messages(), std::vector<std::string>{c.message});
        EXPECT_EQ(h.controls.windowCaption(), "Pyrelume V1.41");
        EXPECT_EQ(h.controls.text("EditSuffix"), "-");
        EXPECT_TRUE(h.controls.enabled("ButtonLoadImage"));
        EXPECT_FALSE(h.controls.enabled("StartClick"));
    }
}

TEST(LoadCommand, CancelAfterARefusedChoiceNamesThatChoiceAgain) {
    FormHarness h;
    h.load("/data/sun.jpg");
    h.host.queueDialog(std::nullopt);
    h.form.ButtonLoadSplitClick();
    EXPECT_EQ(h.messages(), (std::vector<std::string>{"Aborted ... .jpg", "Aborted ... .jpg"}));
    EXPECT_EQ(h.form.state().LoadedImagePath, "/data/sun.jpg");
}

TEST(LoadCommand, TiffLoadShowsLayersRecombinesAndLocksTheIntake) {
    FormHarness h;
    const auto samples = sunSamples();
    const auto file = h.home / "sun.TIF";
    fixtures::writeGrayTiff(file, 5, 4, 16, samples);
    h.controls.setText("CameraBit", "12");

    h.load(file.string());

    const Layers layers = splitLayers(decodedGray(samples, 5, 4), 12);
    Bitmap32 recombined = layers.low;
    recombineLayers(layers.high, recombined, Intensity::Bright, 5);
    Bitmap32 denoised = recombined;
    applyGaussianFilter(denoised);

    const WindowState& s = h.form.state();
    EXPECT_EQ(s.ImageHigh, layers.high);
    EXPECT_EQ(s.HighLayerBitmap, layers.high);
    EXPECT_EQ(s.LowLayerBitmap, layers.low);
    EXPECT_EQ(s.HighLayerBitmapBKP, layers.high);
    EXPECT_EQ(s.HighLayerBitmapBKPOrig, layers.high);
    EXPECT_EQ(s.LowLayerBitmapBKP, recombined);
    EXPECT_EQ(s.LowLayerBitmapBKPOrig, denoised);
    EXPECT_EQ(s.ImageLow, denoised);
    // 0x1234 decodes to 18: 18 x 4 = 72 is not below 18, no saturation; 72 - 5 = 67.
    EXPECT_EQ(recombined.pixel(2, 1), color32(255, 67, 67, 67));
    EXPECT_EQ(s.BGVal, 5);
    EXPECT_EQ(s.LoadedImagePath, file.string());

    EXPECT_EQ(h.messages(), std::vector<std::string>{kThreePoints});
    EXPECT_EQ(h.controls.windowCaption(), "Pyrelume V1.41   Processing : " + file.string());
    EXPECT_TRUE(std::regex_match(h.controls.text("EditSuffix"), std::regex("-[0-9]{12}")));
    EXPECT_EQ(h.controls.text("PanelShowDynamic"), "Camera Dynamic: 14-bit");
    EXPECT_EQ(h.controls.text("EditXMove"), "0");
    for (const char* name : kLoadControls) {
        EXPECT_FALSE(h.controls.enabled(name)) << name;
    }
    EXPECT_TRUE(h.controls.enabled("StartClick"));
    EXPECT_FALSE(h.controls.enabled("LoadProms"));
}

TEST(LoadCommand, PngWithoutRecombinationKeepsItsNoteAndShowsTheLowLayer) {
    FormHarness h;
    const auto samples = sunSamples();
    const auto file = h.home / "sun.png";
    fixtures::writeGrayPng(file, 5, 4, 16, samples);
    h.controls.setItemIndex("RadioGroup1", 3);
    h.controls.setText("CameraBit", "banana");

    h.load(file.string());

    const WindowState& s = h.form.state();
    EXPECT_EQ(s.ImageLow, s.LowLayerBitmap);
    EXPECT_EQ(s.LowLayerBitmapBKP, s.LowLayerBitmap);
    EXPECT_TRUE(s.LowLayerBitmapBKPOrig.empty());
    // 16-bit PNG samples give their high byte: 0x1234 -> 0x12 on both layers.
    EXPECT_EQ(s.ImageHigh.pixel(2, 1), color32(0, 0x12, 0x12, 0x12));
    EXPECT_EQ(s.ImageLow.pixel(2, 1), color32(0, 0x12, 0x12, 0x12));
    EXPECT_EQ(h.messages(), std::vector<std::string>{"Dynamic is 16 bit ... No corrections !"});
    EXPECT_EQ(h.controls.windowCaption(),
              "Pyrelume V1.41          Preprocessing large PNG images will take a few seconds!"
              "   Processing : " +
                  file.string());
}

TEST(LoadCommand, EightBitModeSelectsNoneAndEnablesTheProminenceLoad) {
    FormHarness h;
    const auto file = h.home / "sun.tif";
    fixtures::writeGrayTiff(file, 3, 2, 8, {1, 2, 3, 200, 201, 255});
    h.controls.setText("CameraBit", "8");

    h.load(file.string());

    const WindowState& s = h.form.state();
    EXPECT_EQ(h.controls.itemIndex("RadioGroup1"), 3);
    EXPECT_TRUE(h.controls.enabled("LoadProms"));
    EXPECT_EQ(s.ImageLow, s.ImageHigh);
    EXPECT_EQ(s.ImageLow.pixel(1, 1), color32(0, 201, 201, 201));
    EXPECT_TRUE(h.messages().empty());
    EXPECT_EQ(h.controls.text("PanelShowDynamic"), "Camera Dynamic: 14-bit");
}

TEST(LoadCommand, InvalidCameraDynamicStillLetsTheUserRestart) {
    FormHarness h;
    const auto file = h.home / "sun.tif";
    fixtures::writeGrayTiff(file, 3, 2, 8, {1, 2, 3, 4, 5, 6});
    h.controls.setText("EditXMove", "12");
    h.controls.setText("CameraBit", "9");

    h.load(file.string());

    EXPECT_EQ(h.messages(), std::vector<std::string>{
                                "Invalid value for Camera Dynamic. Use only 8, 10, 12, 14 or 16."});
    EXPECT_TRUE(h.form.state().ImageHigh.empty());
    EXPECT_EQ(h.controls.text("EditXMove"), "0");
    EXPECT_EQ(h.controls.text("PanelShowDynamic"), "Camera Dynamic: 8-bit");
    for (const char* name : kLoadControls) {
        EXPECT_FALSE(h.controls.enabled(name)) << name;
    }
    EXPECT_TRUE(h.controls.enabled("StartClick"));
    h.form.click("StartClick");
    EXPECT_TRUE(h.saw("restart"));
}

TEST(LoadCommand, BadFilesAreReportedAndLeaveTheIntakeControlsUsable) {
    FormHarness h;
    const auto file = h.home / "broken.png";
    { std::ofstream(file) << "this is not a picture"; }

    h.load(file.string());

    const auto messages = h.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].starts_with("Error when loading image! " + file.string() + " - "))
        << messages[0];
    EXPECT_GT(messages[0].size(), ("Error when loading image! " + file.string() + " - ").size());
    EXPECT_FALSE(h.controls.enabled("ButtonLoadImage"));
    EXPECT_TRUE(h.controls.enabled("StartClick"));
    for (const char* name : {"CameraBit", "BG", "RadioGroup1", "CheckBoxGaussian"}) {
        EXPECT_TRUE(h.controls.enabled(name)) << name;
    }
    EXPECT_TRUE(h.controls.windowCaption().ends_with("   Processing : " + file.string()));
    EXPECT_TRUE(std::regex_match(h.controls.text("EditSuffix"), std::regex("-[0-9]{12}")));
}

// A FIFO or a device chosen as the picture would hang the window or never end its load: it is
// named for what it is in the load's error, as any file that cannot be read.
TEST(LoadCommand, WhatIsNoFileIsNamedInTheLoadsError) {
    for (const fixtures::SpecialFile kind : fixtures::kSpecialFiles) {
        SCOPED_TRACE(fixtures::specialFileWords(kind));
        FormHarness h;
        const auto path = h.home / "frame.tif";
        const fixtures::SpecialFileAt special(kind, path);

        h.load(path.string());

        EXPECT_EQ(h.messages(),
                  std::vector<std::string>{"Error when loading image! " + path.string() + " - " +
                                           fixtures::notAFileMessage(kind, path)});
        EXPECT_TRUE(h.controls.enabled("StartClick"));
    }
}

TEST(LoadCommand, NegativeBackgroundSaturatesInsteadOfFailingHalfWay) {
    FormHarness h;
    const auto file = h.home / "sun.tif";
    fixtures::writeGrayTiff(file, 3, 3, 8, {10, 10, 10, 10, 60, 10, 10, 10, 10});
    h.controls.setText("CameraBit", "10");
    h.controls.setText("BG", "-250");
    h.controls.setChecked("CheckBoxGaussian", false);

    h.load(file.string());

    EXPECT_EQ(h.messages(), std::vector<std::string>{kThreePoints});
    for (const Color32 pixel : h.form.state().ImageLow.pixels()) {
        EXPECT_EQ(pixel, color32(255, 255, 255, 255));
    }
}

}  // namespace
}  // namespace pyrelume

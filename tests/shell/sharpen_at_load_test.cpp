/*
 * Checks the sharpening row of the main window from its layout and defaults through to the loaded
 * picture and the stored settings. Most tests set the controls of a FormHarness, load a file from
 * its home folder and then look at the form's state, its messages or the settings file. The
 * picture is checked by comparison: a window that sharpens while loading must match a plain window
 * given samples sharpened beforehand. Controls have to be set before the load, since that is when
 * they are read and stored.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <tuple>

#include "fits_fixture.h"
#include "form_harness.h"
#include "image/source16.h"
#include "sharpen/sharpen_text.h"
#include "shell/control_catalog.h"
#include "synthetic_sun.h"

namespace pyrelume {
namespace {

using fixtures::FormHarness;

// The controls that must be locked once a sharpened picture is loaded.
const char* const kSharpenControls[] = {"CheckBoxSharpen", "EditSharpenLR", "EditSharpenUnsharp"};

// A small stacked frame with a limb, prominences and seeing.
fixtures::SunScene smallFrame() {
    return fixtures::smallStackedFrame(48, 40, 20.5, 22.3, 15);
}

std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

enum class Kind { Tiff, Png, PngWithGamma, Fits };

// The scene gives only the width and height here, so samples must hold one value for each pixel of
// smallFrame(), whether they are the original or the sharpened ones. All kinds get the same 16-bit
// values; PngWithGamma differs from Png just by the extra last argument.
void writeFrame(const std::filesystem::path& path, Kind kind,
                const std::vector<std::uint16_t>& samples) {
    const fixtures::SunScene scene = smallFrame();
    switch (kind) {
        case Kind::Tiff:
            fixtures::writeGrayTiff(path, scene.width, scene.height, 16, samples);
            break;
        case Kind::Png:
            fixtures::writeGrayPng(path, scene.width, scene.height, 16, samples);
            break;
        case Kind::PngWithGamma:
            fixtures::writeGrayPng(path, scene.width, scene.height, 16, samples, 100000);
            break;
        case Kind::Fits:
            fixtures::writeFits(path, {.axes = {scene.width, scene.height},
                                       .values = {samples.begin(), samples.end()}});
            break;
    }
}

// The sharpening row was fitted into a full window: no control may cover another.
TEST(SharpenAtLoad, NoControlOfTheWindowCoversAnother) {
    const auto controls = mainWindowControls();
    // Starting j at i + 1 takes each pair once and keeps a control from being compared with
    // itself.
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const ControlRect& a = controls[i].bounds;
        EXPECT_LE(a.left + a.width, kWindowClientWidth) << controls[i].name;
        for (std::size_t j = i + 1; j < controls.size(); ++j) {
            const ControlRect& b = controls[j].bounds;
            // Two rectangles are apart if, on either axis, one ends at or before the start of the
            // other. Touching edges pass: a control at left 0 with width 10 does not cover one at
            // left 10.
            const bool apart = a.left + a.width <= b.left || b.left + b.width <= a.left ||
                               a.top + a.height <= b.top || b.top + b.height <= a.top;
            EXPECT_TRUE(apart) << controls[i].name << " and " << controls[j].name;
        }
    }
}

TEST(SharpenAtLoad, OffByDefaultAndLeavesTheSettingsFileAlone) {
    FormHarness h;
    EXPECT_FALSE(h.controls.checked("CheckBoxSharpen"));
    EXPECT_EQ(h.controls.text("EditSharpenLR"), "2:50");
    EXPECT_EQ(h.controls.text("EditSharpenUnsharp"), "");
    const auto file = h.home / "sun.tif";
    const fixtures::SunScene scene = smallFrame();
    fixtures::writeGrayTiff(file, scene.width, scene.height, 16, fixtures::syntheticSun(scene));
    h.load(file.string());
    // Shows that the load went through, so the check below looks at the settings after a complete
    // load.
    ASSERT_FALSE(h.form.state().ImageHigh.empty());
    // Values still at their defaults are not written, so neither the section nor its keys may
    // appear. A settings file that does not exist reads as empty text and passes as well.
    EXPECT_EQ(fileText(h.home / SolarImageProcessorForm::kSettingsFileName).find("Sharpen"),
              std::string::npos);
}

// With sharpening on, the window shows what it shows for a file that held the sharpened
// samples in the first place: each format reduced to 8 bits by its own rule. The R-L edit
// takes a sigma alone as --lr does, leaving the count to the deconvolution.
TEST(SharpenAtLoad, SplitsTheSharpenedFrameOfEachFormat) {
    for (const auto& [kind, name, lucyRichardson] : {std::tuple{Kind::Tiff, "sun.tif", "1.5:10"},
                                                     {Kind::Png, "sun.png", "1.5"},
                                                     {Kind::PngWithGamma, "gamma.png", "1.5:10"},
                                                     {Kind::Fits, "sun.fits", "1.5"}}) {
        // Fresh windows on every pass keep the locked controls and stored settings of one format
        // away from the next.
        FormHarness sharpened;
        const auto file = sharpened.home / name;
        writeFrame(file, kind, fixtures::syntheticSun(smallFrame()));
        sharpened.controls.setChecked("CheckBoxSharpen", true);
        sharpened.controls.setText("EditSharpenLR", lucyRichardson);
        sharpened.controls.setText("EditSharpenUnsharp", "1:0.5:0.05");
        sharpened.load(file.string());

        SharpenSettings settings;
        settings.lucyRichardson = parseLucyRichardson(lucyRichardson);
        settings.unsharpMasks = parseUnsharpMasks("1:0.5:0.05");
        // The expected samples come from the same steps done by hand: decode to 16 bits, then
        // sharpen with settings parsed from the very texts typed into the edits.
        const Image16 expected = sharpenImage(decodeSource16(file.string()), settings, 1).image;
        FormHarness plain;
        const auto expectedFile = plain.home / name;
        // Written in the same format under the same name, the sharpened samples go through the
        // same reduction to 8 bits as in the first window. Comparing the 16-bit samples directly
        // would miss that step.
        writeFrame(expectedFile, kind, {expected.samples().begin(), expected.samples().end()});
        plain.load(expectedFile.string());

        ASSERT_FALSE(plain.form.state().ImageHigh.empty()) << name;
        EXPECT_EQ(sharpened.form.state().ImageHigh, plain.form.state().ImageHigh) << name;
        EXPECT_EQ(sharpened.form.state().ImageLow, plain.form.state().ImageLow) << name;
        // Guards against a test that passes because sharpening changed nothing: a third window
        // loads the same file with the box off and must show another picture.
        EXPECT_NE(sharpened.form.state().ImageHigh, [&] {
            FormHarness unsharpened;
            unsharpened.load(file.string());
            return unsharpened.form.state().ImageHigh;
        }()) << name;
        // After a successful load the sharpening controls are locked, unlike after a failed one,
        // where they stay open for another try.
        for (const char* control : kSharpenControls) {
            EXPECT_FALSE(sharpened.controls.enabled(control)) << control;
        }
    }
}

TEST(SharpenAtLoad, BadValuesAreToldBeforeTheFileIsRead) {
    struct Case {
        const char* lucyRichardson;
        const char* unsharp;
        std::string message;
    };
    // Each case breaks one rule: a sigma of 0 lies on the excluded lower bound, 501 is one past
    // the largest count, and an amount of -1 is below 0. The last one leaves the R-L edit empty,
    // so the unsharp text is what fails.
    for (const Case& c :
         {Case{"0", "", "sigma must be more than 0 and at most 20, not \"0\""},
          Case{"2:501", "", "iterations must be a whole number from 1 to 500, not \"501\""},
          Case{"", "1:-1", "amount must be 0 or more, not \"-1\""}}) {
        FormHarness h;
        h.controls.setChecked("CheckBoxSharpen", true);
        h.controls.setText("EditSharpenLR", c.lucyRichardson);
        h.controls.setText("EditSharpenUnsharp", c.unsharp);
        // The file does not exist. A message about sharpening instead of a missing file therefore
        // proves that the texts are checked first.
        const std::string file = (h.home / "missing.tif").string();
        h.load(file);
        EXPECT_EQ(h.messages(), std::vector<std::string>{"Error when loading image! " + file +
                                                         " - Invalid sharpening: " + c.message});
        EXPECT_TRUE(h.form.state().ImageHigh.empty());
        // The failed load must leave the window usable, so that the user can correct the value and
        // load again.
        EXPECT_TRUE(h.controls.enabled("ButtonLoadImage"));
        EXPECT_TRUE(h.controls.enabled("CheckBoxSharpen"));
    }
}

TEST(SharpenAtLoad, SettingsAreStoredOnceChangedAndRestoredAtStart) {
    FormHarness first;
    first.controls.setChecked("CheckBoxSharpen", true);
    first.controls.setText("EditSharpenUnsharp", "2:1");
    // This load fails because the file is missing, yet the changed settings are stored: saving
    // them does not wait for a picture.
    first.load((first.home / "missing.tif").string());
    const std::string stored = fileText(first.home / SolarImageProcessorForm::kSettingsFileName);
    EXPECT_NE(stored.find("[Sharpen]"), std::string::npos);
    EXPECT_NE(stored.find("CheckBoxSharpen=1"), std::string::npos);
    EXPECT_NE(stored.find("EditSharpenUnsharp=2:1"), std::string::npos);
    // The R-L edit still holds its default, so it gets no line of its own.
    EXPECT_EQ(stored.find("EditSharpenLR"), std::string::npos);

    // A second form over the first one's home folder stands for the next start of the program.
    // Controls and host are declared before the form that uses them, so they also outlive it.
    Controls controls;
    ScriptedHost host{[](const std::string&) {}};
    SolarImageProcessorForm second{controls, host, first.home.path()};
    EXPECT_TRUE(controls.checked("CheckBoxSharpen"));
    // The file has no value for this edit, so the default fills it.
    EXPECT_EQ(controls.text("EditSharpenLR"), "2:50");
    EXPECT_EQ(controls.text("EditSharpenUnsharp"), "2:1");

    // Turned off again, the file remembers that too.
    controls.setChecked("CheckBoxSharpen", false);
    // The dialog's answer has to be queued before the click that asks for it.
    host.queueDialog((first.home / "missing.tif").string());
    second.ButtonLoadSplitClick();
    // Off is the default, but the file holds 1 by now, so 0 must be written out; leaving it out
    // would keep sharpening on at the next start.
    EXPECT_NE(
        fileText(first.home / SolarImageProcessorForm::kSettingsFileName).find("CheckBoxSharpen=0"),
        std::string::npos);
}

}  // namespace
}  // namespace pyrelume

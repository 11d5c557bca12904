/*
 * Exercises the small commands of the main window by clicking panels and leaving edits through a
 * FormHarness, then reading the control texts and the form's state. Commands on the right image
 * are tried both before and after a load, since without a picture they have nothing to work on.
 */
#include <gtest/gtest.h>

#include "form_harness.h"
#include "image/errors.h"

namespace pyrelume {
namespace {

using fixtures::FormHarness;

TEST(SmallCommands, WorkTargetToggleFollowsThePanelCaption) {
    FormHarness h;
    h.form.click("PanelLR");
    // The window starts on the left image, so the first click moves to the right and the second
    // one back. Caption and flags must change together.
    EXPECT_EQ(h.controls.text("PanelLR"), "On Right Image");
    EXPECT_FALSE(h.form.state().FlagLeft);
    EXPECT_TRUE(h.form.state().FlagRight());
    h.form.click("PanelLR");
    EXPECT_EQ(h.controls.text("PanelLR"), "On Left Image");
    EXPECT_TRUE(h.form.state().FlagLeft);
    EXPECT_FALSE(h.form.state().FlagRight());
}

TEST(SmallCommands, ShiftEditsAreHeldWithinAThousandWhenTheyLoseTheFocus) {
    // A number outside -1000 to 1000 becomes the nearer limit; other text stays as typed, so
    // "0012" keeps its zeros. "$7FFFFFFF" is read as hexadecimal, 2147483647, and cut to 1000,
    // whereas 99999999999 does not fit 32 bits and is left alone like "abc".
    const std::pair<const char*, const char*> cases[] = {
        {"-1001", "-1000"},
        {"2000", "1000"},
        {"1000", "1000"},
        {"-1000", "-1000"},
        {"0012", "0012"},
        {"abc", "abc"},
        {"99999999999", "99999999999"},
        {"$7FFFFFFF", "1000"},
    };
    for (const auto& [typed, kept] : cases) {
        for (const char* edit : {"EditXMove", "EditYMove"}) {
            FormHarness h;
            h.controls.setText(edit, typed);
            EXPECT_EQ(h.controls.text(edit), typed) << "only leaving the edit limits it";
            h.form.leave(edit);
            EXPECT_EQ(h.controls.text(edit), kept) << edit << " " << typed;
        }
    }
}

TEST(SmallCommands, ClearAndCopyWorkOnTheRightImageOnly) {
    FormHarness h;
    // With no picture loaded both clicks must pass without an error and leave the image empty.
    h.form.click("PanelClearRightToBlack");
    h.form.click("PanelCopyHL");
    EXPECT_TRUE(h.form.state().ImageLow.empty());

    const auto file = h.home / "sun.tif";
    fixtures::writeGrayTiff(file, 3, 2, 8, {1, 2, 3, 4, 5, 6});
    h.controls.setText("CameraBit", "8");
    h.load(file.string());
    // A reference, so the checks after each click see the current state.
    const WindowState& s = h.form.state();
    h.form.click("PanelClearRightToBlack");
    EXPECT_EQ(s.ImageLow, Bitmap32(3, 2, kOpaqueBlack));
    EXPECT_EQ(s.LowLayerBitmapBKP, s.LowLayerBitmap);
    h.form.click("PanelCopyHL");
    EXPECT_EQ(s.ImageLow, s.ImageHigh);
}

TEST(SmallCommands, FitShowsTheRightImageScaledIntoTheViewer) {
    FormHarness h;
    EXPECT_THROW(h.form.click("PanelFit"), RangeError);
    EXPECT_TRUE(h.form.state().DebugImage.empty());

    const auto file = h.home / "sun.tif";
    fixtures::writeGrayTiff(file, 100, 50, 8, std::vector<std::uint16_t>(5000, 9));
    h.controls.setText("CameraBit", "8");
    h.load(file.string());
    h.form.click("PanelFit");
    // The width decides: 1326 / 100 = 13.26, and 50 * 13.26 = 663.
    EXPECT_EQ(h.form.state().DebugImage.width(), 1326);
    EXPECT_EQ(h.form.state().DebugImage.height(), 663);
}

}  // namespace
}  // namespace pyrelume

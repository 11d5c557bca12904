#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "form_harness.h"
#include "synthetic_sun.h"

namespace pyrelume {
namespace {

namespace fs = std::filesystem;

// Auto Limb on a close-up: an arc of the limb gives its circle, said to come from the arc; a
// frame the disk fills all over is refused with that reason, and no circle is drawn.
TEST(AutoLimb, FitsTheArcOfACloseUpAndRefusesAFrameWithoutLimb) {
    fixtures::FormHarness h;
    h.controls.setText("CameraBit", "12");
    // A disk of radius 500 whose limb crosses the frame 60 pixels from its top.
    fixtures::SunScene arc{
        .width = 320, .height = 200, .centreX = 160, .centreY = 560, .radius = 500, .seed = 3};
    arc.cameraBits = 12;
    arc.seeingSigma = 1.5;
    const fs::path arcFile = h.home / "arc.tif";
    fixtures::writeGrayTiff(arcFile, arc.width, arc.height, 16, fixtures::syntheticSun(arc));
    h.load(arcFile.string());
    h.form.click("PanelAutoLimb");
    ASSERT_TRUE(h.host.refusals.empty()) << h.host.refusals.front();
    EXPECT_TRUE(h.controls.text("PanelLimbQuality").starts_with("arc of the limb: RMS "))
        << h.controls.text("PanelLimbQuality");
    EXPECT_NE(h.controls.text("PanelCercle").find("Radius=50"), std::string::npos)
        << h.controls.text("PanelCercle");

    const fs::path filled = h.home / "filament.tif";
    fixtures::writeGrayTiff(filled, 320, 200, 16, std::vector<std::uint16_t>(320 * 200, 2400 << 4));
    h.load(filled.string());
    h.form.click("PanelAutoLimb");
    ASSERT_EQ(h.host.refusals.size(), 1u);
    EXPECT_NE(h.host.refusals.front().find("this close-up shows no limb"), std::string::npos)
        << h.host.refusals.front();
}

}  // namespace
}  // namespace pyrelume

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "form_harness.h"
#include "synthetic_sun.h"

namespace pyrelume {
namespace {

namespace fs = std::filesystem;
using fixtures::FormHarness;

// A 12-bit frame whose disk Auto Limb finds.
fs::path writeFrame(const fs::path& folder, const std::string& name) {
    fixtures::SunScene scene{160, 140, 80.4, 70.6, 50, 3};
    scene.cameraBits = 12;
    scene.seeingSigma = 2;
    const fs::path path = folder / name;
    fixtures::writeGrayTiff(path, scene.width, scene.height, 16, fixtures::syntheticSun(scene));
    return path;
}

std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> resultNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder / "processed")) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(NorthUp, TheCaptureTimeAndTheSunsAnglesShowOnceLoaded) {
    struct Case {
        const char* file;
        const char* utcOffset;
        const char* shown;
    };
    const Case cases[] = {
        {"2024-08-05-0940_3-Sun.tif", "0",
         "2024-08-05 09:40:18 UTC from the file name, P +12.68, B0 +6.10"},
        // A local stamp is moved by the offset; one in UTC is not.
        {"20240805_094030.tif", "2",
         "2024-08-05 07:40:30 UTC from the file name, P +12.65, B0 +6.10"},
        {"Sun_2024-08-05T09:40:30Z.tif", "2",
         "2024-08-05 09:40:30 UTC from the file name, P +12.68, B0 +6.10"},
        // The file was written a moment ago, yet its modification time is no capture time.
        {"sun.tif", "0",
         "No capture time: neither its header nor its name tells when it was taken"},
    };
    for (const Case& c : cases) {
        FormHarness h;
        EXPECT_EQ(h.controls.text("PanelCaptureTime"), "");
        h.controls.setText("CameraBit", "12");
        h.controls.setText("EditUtcOffset", c.utcOffset);
        h.load(writeFrame(h.home.path(), c.file).string());
        EXPECT_EQ(h.controls.text("PanelCaptureTime"), c.shown) << c.file;
        EXPECT_EQ(h.controls.text("PanelCercle"), "Sun Disk ...") << c.file;
    }
}

TEST(NorthUp, ANewUtcOffsetShowsAtOnce) {
    FormHarness h;
    h.controls.setText("CameraBit", "12");
    h.load(writeFrame(h.home.path(), "20240805_094030.tif").string());
    h.controls.setText("EditUtcOffset", "-5.5");
    h.form.leave("EditUtcOffset");
    EXPECT_TRUE(h.controls.text("PanelCaptureTime").starts_with("2024-08-05 15:10:30 UTC"))
        << h.controls.text("PanelCaptureTime");
}

// Turned, "Save!" writes the right image as the insertion's own save wrote it: both go through
// the same turn and crop, and the crop is the disk's square, not the frame.
TEST(NorthUp, SavesAreTurnedAndCroppedAboutTheDisk) {
    FormHarness h;
    h.controls.setText("CameraBit", "12");
    h.controls.setItemIndex("RadioGroupSavings", 2);
    h.controls.setChecked("CheckBoxNorthUp", true);
    h.controls.setText("EditCameraAngle", "30");
    h.load(writeFrame(h.home.path(), "2024-08-05-0940_3-Sun.tif").string());
    h.controls.setText("EditSuffix", "-x");
    h.form.click("PanelAutoLimb");
    h.form.click("ButtonCopyHighToLow");
    h.form.click("ButtonJustSave");
    ASSERT_TRUE(h.host.refusals.empty()) << h.host.refusals.front();
    const fs::path folder = h.home.path() / "processed";
    const std::string blended = fileText(folder / "BlendedVersion-x.png");
    EXPECT_EQ(blended, fileText(folder / "UserSaveVersion-x.png"));
    // A square of 2 x 1.3 radii of about 50 pixels, and the turn told in the file.
    const auto side = [&](std::size_t at) {
        return (static_cast<unsigned char>(blended[at + 2]) << 8) |
               static_cast<unsigned char>(blended[at + 3]);
    };
    EXPECT_EQ(side(16), side(20));
    EXPECT_NEAR(side(16), 130, 3);
    EXPECT_NE(blended.find("ROTATION"), std::string::npos);
    // The load's own save shows the frame as loaded.
    EXPECT_EQ(fileText(folder / "Image-8BitHigh-.png").find("ROTATION"), std::string::npos);
}

// A save that cannot be turned is not made under a name that says it was: the person is told
// why, and the picture stays in the view to be saved again.
TEST(NorthUp, ASaveThatCannotBeTurnedIsToldAndNotMade) {
    struct Case {
        const char* file;
        const char* cameraAngle;
        bool fitLimb;
        const char* told;
    };
    const Case cases[] = {
        {"sun.tif", "0", true,
         "North Up: No capture time: neither its header nor its name tells when it was taken. "
         "BlendedVersion was not saved; untick North Up to save it as the camera took it."},
        {"2024-08-05-0940_3-Sun.tif", "0", false,
         "North Up: the picture turns about the Sun's disk: fit the limb first. "
         "UserSaveVersion was not saved; untick North Up to save it as the camera took it."},
        {"2024-08-05-0940_3-Sun.tif", "east", true,
         "North Up: the camera angle \"east\" is not a number from -360 to 360. "
         "BlendedVersion was not saved; untick North Up to save it as the camera took it."},
    };
    for (const Case& c : cases) {
        FormHarness h;
        h.controls.setText("CameraBit", "12");
        h.controls.setChecked("CheckBoxNorthUp", true);
        h.controls.setText("EditCameraAngle", c.cameraAngle);
        h.load(writeFrame(h.home.path(), c.file).string());
        if (c.fitLimb) {
            h.form.click("PanelAutoLimb");
            h.form.click("ButtonCopyHighToLow");
        } else {
            h.form.click("ButtonJustSave");
        }
        ASSERT_EQ(h.host.refusals.size(), 1u) << c.file;
        EXPECT_EQ(h.host.refusals.front(), c.told);
        EXPECT_EQ(resultNames(h.home.path()), std::vector<std::string>{"Image-8BitHigh-.jpg"});
    }
}

TEST(NorthUp, TheSettingsAreKeptOnceChangedAndReadBack) {
    FormHarness first;
    first.controls.setText("CameraBit", "12");
    first.load(writeFrame(first.home.path(), "sun.tif").string());
    // Untouched, they leave the file as it was.
    const std::string untouched = fileText(first.home.path() / "pyrelume.ini");
    for (const char* key : {"CheckBoxNorthUp", "EditCameraAngle", "EditFlip", "EditUtcOffset"}) {
        EXPECT_EQ(untouched.find(key), std::string::npos) << key;
    }
    first.controls.setChecked("CheckBoxNorthUp", true);
    first.form.toggled("CheckBoxNorthUp");
    for (const auto& [edit, text] :
         {std::pair{"EditCameraAngle", "-12.5"}, {"EditFlip", "hv"}, {"EditUtcOffset", "2"}}) {
        first.controls.setText(edit, text);
        first.form.leave(edit);
    }

    Controls controls;
    fixtures::RefusalNotingHost host{[](const std::string&) {}};
    const SolarImageProcessorForm next{controls, host, first.home.path()};
    EXPECT_TRUE(controls.checked("CheckBoxNorthUp"));
    EXPECT_EQ(controls.text("EditCameraAngle"), "-12.5");
    EXPECT_EQ(controls.text("EditFlip"), "hv");
    EXPECT_EQ(controls.text("EditUtcOffset"), "2");
}

}  // namespace
}  // namespace pyrelume

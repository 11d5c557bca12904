/*
 * Runs limbSightOfFrame on image files and compares the kind of limb it reports, or the kind of
 * failure, with a table. The synthetic files are written to a temporary folder while the table is
 * built, so they exist before the loop starts. One row uses a real stack and is skipped when that
 * file is absent.
 */
#include "pipeline/limb_steps.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "fixture_files.h"
#include "limb_window.h"
#include "synthetic_sun.h"

namespace pyrelume {
namespace {

namespace fs = std::filesystem;

// Whether a night's frames are full disks or close-ups is read from the frame's file as compose
// would read it; a frame that shows nothing of the Sun, or is no picture, fails with the reason.
TEST(LimbSightOfFrame, TellsFullDisksFromCloseUps) {
    fixtures::TempFolder folder;
    const auto writeScene = [&](const std::string& name, const fixtures::SunScene& scene) {
        const fs::path file = folder / name;
        fixtures::writeGrayTiff(file, scene.width, scene.height, 16, fixtures::syntheticSun(scene));
        return file.string();
    };
    const std::string dark = (folder / "dark.tif").string();
    // Every pixel has the same low value, so the file decodes but holds no disk or limb to find.
    fixtures::writeGrayTiff(dark, 120, 100, 16, std::vector<std::uint16_t>(120 * 100, 40));
    const std::string broken = (folder / "broken.tif").string();
    // These bytes start like a little-endian TIFF but stop after six, inside the eight-byte
    // header, so decoding has to fail.
    fixtures::writeBytes(broken, {'I', 'I', 42, 0, 1, 2});
    const bool shared = !fixtures::realStack("filament-closeup-stack.png").empty();
    // A row with a sight must succeed, and its failure kind is never read. A row without one must
    // fail with that kind, NoDisk unless the row names another.
    const struct {
        const char* name;
        std::string file;
        std::optional<LimbSight> sight;  // nothing: fails
        FailureKind failure = FailureKind::NoDisk;
    } cases[] = {
        {"full disk",
         writeScene("disk.tif", fixtures::smallStackedFrame(400, 380, 201.3, 188.6, 150.2)),
         LimbSight::WholeDisk},
        {"close-up of an arc", writeScene("arc.tif", fixtures::closeUp(3.2, -7.9, 2, 3000, 1)),
         LimbSight::Arc},
        {"close-up on the disk", writeScene("on-disk.tif", fixtures::closeUp(0, -400, 2, 3000, 6)),
         LimbSight::None},
        {"real filament",
         shared ? fs::path(PYRELUME_SHARED_TESTDATA) / "real" / "filament-closeup-stack.png" : "",
         LimbSight::None},
        {"dark", dark, std::nullopt},
        {"broken", broken, std::nullopt, FailureKind::Unreadable},
    };
    IntakeSettings intake;
    intake.cameraDepth = 12;
    for (const auto& c : cases) {
        if (c.file.empty()) {
            continue;  // the shared test data are absent
        }
        const StepResult<LimbSight> sight = limbSightOfFrame(c.file, intake);
        if (!c.sight) {
            // Stops the test if a sight came back, because the next line reads the failure.
            ASSERT_FALSE(sight) << c.name;
            EXPECT_EQ(sight.failure().kind, c.failure) << c.name << ": " << sight.failure().reason;
            continue;
        }
        ASSERT_TRUE(sight) << c.name << ": " << sight.failure().reason;
        // Compared as text so that a mismatch prints words; the std::string on one side makes it a
        // comparison of characters.
        EXPECT_EQ(limbSightText(*sight), std::string(limbSightText(*c.sight))) << c.name;
    }
}

}  // namespace
}  // namespace pyrelume

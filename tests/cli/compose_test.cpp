#include "cli/compose.h"

#include <gtest/gtest.h>

#include <sstream>

#include "fits_fixture.h"
#include "fixture_files.h"
#include "script_harness.h"
#include "synthetic_sun.h"

namespace pyrelume {
namespace {

namespace fs = std::filesystem;

CommandRun compose(const fs::path& home, const std::vector<std::string>& arguments) {
    return runCommand(composeCommand, home, arguments);
}

// A night of three frames, one of them broken, with a disk of radius 60 at (100, 90).
struct Night {
    fixtures::TempFolder folder;
    std::vector<std::string> files;

    Night() {
        const fixtures::SunScene scene{200, 180, 100, 90, 60, 2};
        const auto samples = fixtures::syntheticSun(scene);
        for (const char* name : {"a.tif", "b.png"}) {
            files.push_back((folder / name).string());
        }
        fixtures::writeGrayTiff(files[0], scene.width, scene.height, 16, samples);
        fixtures::writeGrayPng(files[1], scene.width, scene.height, 16, samples);
        files.push_back((folder / "broken.tif").string());
        fixtures::writeBytes(files[2], {'I', 'I', 42, 0, 1, 2});
    }
    bool made(const std::string& name) const { return fs::exists(folder / "processed" / name); }
};

TEST(Compose, ComposesEveryGoodFileAndReportsTheBadOne) {
    Night night;
    const CommandRun run = compose(
        night.folder.path(), {night.files[0], night.files[1], night.files[2], "--camera-bit", "12",
                              "--format", "png", "--no-blend", "--jobs", "2"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("2 of 3 files composed\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(night.files[0] + ": Disk: Center=("), std::string::npos) << run.out;
    EXPECT_TRUE(
        run.err.starts_with("pyrelume-cli: " + night.files[2] + ": Error when loading image! "))
        << run.err;
    for (const char* name : {"Image-8BitHigh-a.png", "Un-BlendedVersion-a.png",
                             "Image-8BitHigh-b.png", "Un-BlendedVersion-b.png"}) {
        EXPECT_TRUE(night.made(name)) << name;
    }
    EXPECT_FALSE(night.made("BlendedVersion-a.png"));
    EXPECT_FALSE(fs::exists(night.folder / "pyrelume.ini")) << "the user's settings stay";
}

TEST(Compose, ThreePointsColouringAndSuffix) {
    Night night;
    const CommandRun run =
        compose(night.folder.path(), {night.files[0], "--limb", "40,90,100,30,160,90", "--colorize",
                                      "both", "--negative", "--suffix", "-n1-"});
    // No palette strip beside the program: the negative colouring reports it.
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(night.made("BlendedVersion-n1-a.jpg"));
    EXPECT_NE(run.err.find("cannot open file"), std::string::npos) << run.err;
}

TEST(Compose, FitsFramesLoadLikeTiffFrames) {
    Night night;
    const fixtures::SunScene scene{200, 180, 100, 90, 60, 2};
    const auto samples = fixtures::syntheticSun(scene);
    fixtures::FitsFixture fits;
    fits.axes = {200, 180};
    fits.values.assign(samples.begin(), samples.end());
    fixtures::writeFits(night.folder / "c.FITS", fits);
    const std::string script = "set CameraBit 12\ndialog " + (night.folder / "c.FITS").string() +
                               "\nclick ButtonLoadImage\nclick PanelAutoLimb\nstate\n"
                               "dump left " +
                               (night.folder / "fits.png").string() + "\n";
    const ScriptRun fitsRun = runScript(night.folder.path(), script);
    EXPECT_NE(fitsRun.out.find("CircleCenter=100,90\nCircleRadius=60\nCircleDrawn=1\n"),
              std::string::npos)
        << fitsRun.out;
    const auto v = static_cast<std::uint8_t>(samples[90 * 200 + 100] * 255u / 65535u);
    EXPECT_EQ(readRgbaPng(night.folder / "fits.png").pixel(100, 90), color32(0, v, v, v));
}

TEST(Compose, AutoLimbWithoutADiskChangesNothing) {
    Night night;
    fixtures::writeGrayTiff(night.folder / "dark.tif", 50, 40, 8,
                            std::vector<std::uint16_t>(2000, 3));
    const ScriptRun run =
        runScript(night.folder.path(), "click PanelAutoLimb\nset CameraBit 8\ndialog " +
                                           (night.folder / "dark.tif").string() +
                                           "\nclick ButtonLoadImage\nclick PanelAutoLimb\nstate\n");
    EXPECT_TRUE(
        run.out.starts_with("message: No solar disk found: load an image first.\n"
                            "message: No solar disk found: "))
        << run.out;
    EXPECT_NE(run.out.find("CircleDrawn=0\n"), std::string::npos);
}

TEST(Compose, CommandLinesItCannotRead) {
    fixtures::TempFolder home;
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{}, "no file to compose"},
        {{"a.tif", "--limb", "1,2,3"}, "--limb takes auto or six integers X1,Y1,X2,Y2,X3,Y3"},
        {{"a.tif", "--limb", "1,2,3,4,5,6,7"},
         "--limb takes auto or six integers X1,Y1,X2,Y2,X3,Y3"},
        {{"a.tif", "--intensity", "loud"}, "unknown intensity \"loud\""},
        {{"a.tif", "--format"}, "--format needs a value"},
        {{"a.tif", "--jobs", "0"}, "--jobs takes a whole number from 1"},
        {{"a.tif", "--frobnicate"}, "unknown option --frobnicate"},
    };
    for (const auto& [arguments, why] : cases) {
        const CommandRun run = compose(home.path(), arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(run.err.starts_with("pyrelume-cli compose: " + why + "\nusage:")) << run.err;
    }
    const CommandRun help = compose(home.path(), {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, kComposeHelp);
}

}  // namespace
}  // namespace pyrelume

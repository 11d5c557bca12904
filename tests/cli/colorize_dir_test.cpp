#include "cli/colorize_dir.h"

#include <gtest/gtest.h>

#include <sstream>

#include "fixture_files.h"
#include "image/bmp_writer.h"
#include "image/png_writer.h"
#include "script_harness.h"

namespace pyrelume {
namespace {

namespace fs = std::filesystem;

CommandRun colorizeDir(const fs::path& home, const std::vector<std::string>& arguments) {
    return runCommand(colorizeDirCommand, home, arguments);
}

TEST(ColorizeDir, ColoursAFolderWithTheNamedPaletteAndReportsProgress) {
    fixtures::TempFolder home;
    Bitmap32 strip(1, 2);
    strip.setPixel(0, 0, color32(255, 250, 200, 100));
    strip.setPixel(0, 1, color32(255, 10, 20, 30));
    fixtures::writeBytes(home / "User2.bmp", encodeBmp(strip));
    const fs::path folder = home / "night";
    fs::create_directory(folder);
    fixtures::writeBytes(folder / "a.bmp", encodeBmp(Bitmap32(3, 2, color32(255, 9, 9, 255))));
    fixtures::writeGrayTiff(folder / "b.tif", 3, 2, 8, std::vector<std::uint16_t>(6, 4));

    const CommandRun run = colorizeDir(home.path(), {folder.string(), "--palette", "user2"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.out.starts_with(
        "1/2 " + (folder / "a.bmp").string() + " -> " + (folder / "a-Clr.png").string() + "\n2/2 " +
        (folder / "b.tif").string() + " -> " + (folder / "b-Clr.png").string() +
        "\n2 of 2 files coloured, 0 failed, in "))
        << run.out;
    EXPECT_TRUE(run.out.ends_with(" s\n")) << run.out;
    EXPECT_EQ(readRgbaPng(folder / "a-Clr.png").pixel(0, 0), color32(255, 250, 200, 100));
    EXPECT_EQ(readRgbaPng(folder / "b-Clr.png").pixel(0, 0), color32(255, 10, 20, 30));
}

TEST(ColorizeDir, RefusesWhatItCannotDo) {
    fixtures::TempFolder home;
    fs::create_directory(home / "empty");
    fixtures::writeBytes(home / "HalphaPaletteBright.bmp", encodeBmp(Bitmap32(1, 2)));
    const Bitmap32 picture(3, 2, color32(255, 9, 9, 9));
    fs::create_directory(home / "outputs");
    fixtures::writeBytes(home / "outputs" / "a-Clr.png", encodePng(picture, PngChannels::Rgb));
    fs::create_directory(home / "clash");
    fixtures::writeBytes(home / "clash" / "foo.bmp", encodeBmp(picture));
    fixtures::writeBytes(home / "clash" / "foo.png", encodePng(picture, PngChannels::Rgb));
    const struct {
        std::vector<std::string> arguments;
        int status;
        std::string err;
    } cases[] = {
        {{},
         2,
         "pyrelume-cli colorize-dir: DIR is required (see pyrelume-cli colorize-dir --help)\n"},
        {{"a", "b"},
         2,
         "pyrelume-cli colorize-dir: The following argument was not expected: b (see "
         "pyrelume-cli colorize-dir --help)\n"},
        {{"x", "--palette", "Blue"},
         2,
         "pyrelume-cli colorize-dir: --palette: \"Blue\" is not one of Bright, Dark, InvBG, "
         "User1, User2, User3 (see pyrelume-cli colorize-dir --help)\n"},
        {{(home / "empty").string(), "--palette", "Dark"},
         1,
         "pyrelume-cli colorize-dir: cannot open file " +
             (home / "HalphaPaletteDark.bmp").string()},
        {{(home / "empty").string()},
         1,
         "pyrelume-cli colorize-dir: no BMP, JPG, PNG or TIF file to colour in "},
        {{(home / "outputs").string()},
         1,
         "pyrelume-cli colorize-dir: every picture in " + (home / "outputs").string() +
             " is the result of an earlier run (NAME-Clr.png): --include-outputs colours them "
             "too\n"},
        {{(home / "clash").string()},
         1,
         "pyrelume-cli colorize-dir: " + (home / "clash" / "foo.bmp").string() + " and " +
             (home / "clash" / "foo.png").string() + " would both write " +
             (home / "clash" / "foo-Clr.png").string() + "; rename one of them\n"},
        {{(home / "empty").string(), "--palette", "User2", "--jobs", "0"},
         2,
         "pyrelume-cli colorize-dir: --jobs: \"0\" is not a whole number from 1 to 1024"},
    };
    for (const auto& c : cases) {
        const CommandRun run = colorizeDir(home.path(), c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_TRUE(run.err.starts_with(c.err)) << run.err;
    }
    EXPECT_FALSE(fs::exists(home / "clash" / "foo-Clr.png"));
}

TEST(ColorizeDir, NamesAndSkipsABadFileAndLeavesEarlierOutputsAlone) {
    fixtures::TempFolder home;
    Bitmap32 strip(1, 2, color32(255, 1, 2, 3));
    fixtures::writeBytes(home / "User2.bmp", encodeBmp(strip));
    const fs::path folder = home / "night";
    fs::create_directory(folder);
    const Bitmap32 grey(3, 2, color32(255, 9, 9, 255));
    for (const char* name : {"c.bmp", "A.bmp"}) {
        fixtures::writeBytes(folder / name, encodeBmp(grey));
    }
    fixtures::writeBytes(folder / "z-Clr.png", encodePng(grey, PngChannels::Rgb));
    fixtures::writeBytes(folder / "b.bmp", {'B', 'M', 1, 2});
    const auto coloured = [&](std::vector<std::string> options) {
        options.insert(options.begin(), {folder.string(), "--palette", "User2"});
        return colorizeDir(home.path(), options);
    };

    const CommandRun run = coloured({"--jobs", "2"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(
        run.err.starts_with("pyrelume-cli colorize-dir: 2/3 " + (folder / "b.bmp").string() + ": "))
        << run.err;
    EXPECT_NE(run.out.find("3/3 " + (folder / "c.bmp").string() + " -> "), std::string::npos);
    EXPECT_NE(run.out.find("\n2 of 3 files coloured, 1 failed, in "), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("completed successfully"), std::string::npos);
    for (const char* name : {"A-Clr.png", "c-Clr.png"}) {
        EXPECT_TRUE(fs::exists(folder / name)) << name;
    }
    for (const char* name : {"b-Clr.png", "z-Clr-Clr.png"}) {
        EXPECT_FALSE(fs::exists(folder / name)) << name;
    }

    EXPECT_EQ(coloured({"--include-outputs"}).status, 1);
    EXPECT_TRUE(fs::exists(folder / "z-Clr-Clr.png"));
}

}  // namespace
}  // namespace pyrelume

#include "cli/colorize_dir.h"

#include <gtest/gtest.h>

#include <sstream>

#include "fixture_files.h"
#include "image/bmp_writer.h"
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
    EXPECT_EQ(run.out, "1/2 " + (folder / "a.bmp").string() + "\n2/2 " +
                           (folder / "b.tif").string() +
                           "\nBatch colorization completed successfully.\n");
    EXPECT_EQ(readRgbaPng(folder / "a-Clr.png").pixel(0, 0), color32(255, 250, 200, 100));
    EXPECT_EQ(readRgbaPng(folder / "b-Clr.png").pixel(0, 0), color32(255, 10, 20, 30));
}

TEST(ColorizeDir, RefusesWhatItCannotDo) {
    fixtures::TempFolder home;
    fs::create_directory(home / "empty");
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
         "pyrelume-cli: cannot open file " + (home / "HalphaPaletteDark.bmp").string()},
    };
    for (const auto& c : cases) {
        const CommandRun run = colorizeDir(home.path(), c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_TRUE(run.err.starts_with(c.err)) << run.err;
    }
}

}  // namespace
}  // namespace pyrelume

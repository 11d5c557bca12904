// Installs the programs into a staging root, moves the installed tree, and runs a session
// there as a user with their own configuration and data folders would.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "fixture_files.h"
#include "image/atomic_file.h"
#include "image/bmp_writer.h"
#include "image/png_source.h"
#include "synthetic_sun.h"

namespace pyrelume {
namespace {

namespace fs = std::filesystem;

// Single quotes make the shell take spaces and other special characters in a path literally. This
// holds for paths that contain no single quote themselves.
std::string quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

// A file that can't be opened gives an empty string and no error, so the searches below fail on a
// missing file instead of throwing.
std::string readText(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(StagedInstall, RunsWithItsAssetsAndTheUsersSettingsInTheirPlaces) {
    fixtures::TempFolder root;
    const fs::path stage = root / "stage";
    // DESTDIR is put in front of the prefix, so the files land in stage/usr while the install
    // itself is configured for /usr. Nothing outside the temporary folder is written.
    const std::string install = "DESTDIR=" + quoted(stage) + " " + quoted(PYRELUME_CMAKE) +
                                " --install " + quoted(PYRELUME_BUILD_DIR) + " --prefix /usr > " +
                                quoted(root / "install.log");
    ASSERT_EQ(std::system(install.c_str()), 0) << readText(root / "install.log");
    for (const char* file :
         {"bin/pyrelume-cli", "share/pyrelume/HalphaPaletteBright.bmp", "share/pyrelume/Earth.PNG",
          "share/applications/org.pyrelume.Pyrelume.desktop",
          "share/metainfo/org.pyrelume.Pyrelume.metainfo.xml",
          "share/icons/hicolor/48x48/apps/org.pyrelume.Pyrelume.png",
          "share/icons/hicolor/scalable/apps/org.pyrelume.Pyrelume.svg"}) {
        EXPECT_TRUE(fs::is_regular_file(stage / "usr" / file)) << file;
    }
    // A moved tree finds its assets as well as one in its installed place.
    const fs::path prefix = root / "moved";
    // A rename leaves nothing at the staged path, so a program that still looked for its assets
    // there would not find them.
    fs::rename(stage / "usr", prefix);

    // The user's own strip, all green, stands in for the shipped User1.
    const fs::path config = root / "config";
    const fs::path data = root / "data";
    // Only the data folder is created here. The config folder is left missing, so the settings
    // file checked below also shows that the program makes its own folders.
    fs::create_directories(data / "pyrelume");
    writeFileAtomically((data / "pyrelume" / "User1.bmp").string(),
                        encodeBmp(Bitmap32(4, 256, color32(255, 0, 255, 0))));

    const fixtures::SunScene scene{400, 400, 200, 200, 150, 3};
    const fs::path frame = root / "frame.tif";
    fixtures::writeGrayTiff(frame, scene.width, scene.height, 16, fixtures::syntheticSun(scene));
    const fs::path coloured = root / "coloured.png";
    // The stream is a temporary that closes at the end of this statement, so the whole script is
    // on disk before the program starts.
    std::ofstream(root / "session.txt") << "set CameraBit 12\n"
                                        << "set RadioGroupPalettes 3\n"
                                        << "dialog " << frame.string() << "\n"
                                        << "click ButtonLoadImage\n"
                                        << "click PanelAutoLimb\n"
                                        << "print PanelCercle\n"
                                        << "answer yes\n"
                                        << "click TColorization\n"
                                        << "dump right " << coloured.string() << "\n";
    // Settings, data and home all point into the temporary folder, which keeps the session away
    // from the real user's files. The 2>&1 has to follow the redirection to out.txt, or errors
    // would miss the file.
    const std::string run =
        "env -u XDG_CONFIG_HOME -u XDG_DATA_HOME XDG_CONFIG_HOME=" + quoted(config) +
        " XDG_DATA_HOME=" + quoted(data) + " HOME=" + quoted(root / "home") + " " +
        quoted(prefix / "bin" / "pyrelume-cli") + " script " + quoted(root / "session.txt") +
        " > " + quoted(root / "out.txt") + " 2>&1";
    ASSERT_EQ(std::system(run.c_str()), 0) << readText(root / "out.txt");
    const std::string out = readText(root / "out.txt");
    // Allows one pixel either way. The comma closes the number, so a radius of 1500 would not
    // match.
    EXPECT_TRUE(std::regex_search(out, std::regex("Radius=(149|150|151),"))) << out;

    EXPECT_NE(readText(config / "pyrelume" / "pyrelume.ini").find("CameraBit=12"),
              std::string::npos);
    // The settings must go to the user's folder alone, never beside the program or its assets in
    // the installed tree.
    EXPECT_FALSE(fs::exists(prefix / "bin" / "pyrelume.ini"));
    EXPECT_FALSE(fs::exists(prefix / "share" / "pyrelume" / "pyrelume.ini"));
    const Bitmap32 result = decodePng(coloured.string());
    ASSERT_EQ(result.width(), scene.width);
    // The mask drops alpha. Pure green at the centre can be told from a gray result, where the
    // three channels would be equal.
    EXPECT_EQ(result.pixel(200, 200) & 0xFFFFFF, 0x00FF00u) << "coloured through the user's strip";
    // is_empty throws if the folder doesn't exist, so a missing folder fails the test too.
    EXPECT_FALSE(fs::is_empty(root / "processed")) << "the results are saved beside the frame";
}

}  // namespace
}  // namespace pyrelume

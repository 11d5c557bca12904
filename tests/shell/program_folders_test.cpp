/*
 * Checks where the program looks for its settings file and its assets, given the executable's
 * folder and the user's base folders. Each test lays out a temporary tree, calls
 * locateProgramFolders on its bin folder and compares the paths that come back. A strip beside the
 * executable, or none anywhere, keeps everything in bin; one found only under share/pyrelume moves
 * settings and personal assets to the user's folders.
 */
#include "shell/program_folders.h"

#include <gtest/gtest.h>

#include <fstream>

#include "fixture_files.h"

namespace pyrelume {
namespace {

namespace fs = std::filesystem;

// Parent folders are made first because an ofstream creates a file but no folders. The content is
// no real bitmap: these tests compare paths only.
void touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "strip";
}

// A tree laid out as the build tree, a portable folder or an installed prefix.
struct Tree {
    // Declared first because bin and share are built from it, and members initialise in
    // declaration order.
    fixtures::TempFolder root;
    fs::path bin = root / "usr" / "bin";
    fs::path share = root / "usr" / "share" / "pyrelume";

    // Only bin is made here; share appears once a test touches a file in it.
    Tree() { fs::create_directories(bin); }
};

TEST(ProgramFoldersTest, StripsBesideTheExecutableKeepEverythingThere) {
    Tree tree;
    touch(tree.bin / "HalphaPaletteBright.bmp");
    touch(tree.share / "HalphaPaletteBright.bmp");  // a portable copy wins over an install
    const ProgramFolders folders =
        locateProgramFolders(tree.bin, {.xdgConfigHome = "/cfg", .xdgDataHome = "/data"});
    EXPECT_EQ(folders.settingsFile(), tree.bin / "pyrelume.ini");
    // User1.bmp was not created, so asset() still names a path for a file that does not exist.
    EXPECT_EQ(folders.asset("User1.bmp"), tree.bin / "User1.bmp");
}

TEST(ProgramFoldersTest, NoAssetsAnywhereStaysBesideTheExecutable) {
    Tree tree;
    const ProgramFolders folders = locateProgramFolders(tree.bin, {.home = "/home/ann"});
    EXPECT_EQ(folders.settingsFile(), tree.bin / "pyrelume.ini");
    EXPECT_EQ(folders.asset("Earth.PNG"), tree.bin / "Earth.PNG");
}

TEST(ProgramFoldersTest, InstalledProgramUsesTheUserFoldersOfTheEnvironment) {
    struct Case {
        UserFolders user;
        fs::path settings;
        fs::path userAssets;
    };
    const Case cases[] = {
        {{.xdgConfigHome = "/cfg", .xdgDataHome = "/data", .home = "/home/ann"},
         "/cfg/pyrelume/pyrelume.ini",
         "/data/pyrelume"},
        {{.home = "/home/ann"},
         "/home/ann/.config/pyrelume/pyrelume.ini",
         "/home/ann/.local/share/pyrelume"},
        // Relative base folders are not to be used: the defaults apply.
        {{.xdgConfigHome = "cfg", .xdgDataHome = "data", .home = "/home/ann"},
         "/home/ann/.config/pyrelume/pyrelume.ini",
         "/home/ann/.local/share/pyrelume"},
    };
    Tree tree;
    touch(tree.share / "HalphaPaletteBright.bmp");
    for (const Case& c : cases) {
        const ProgramFolders folders = locateProgramFolders(tree.bin, c.user);
        EXPECT_EQ(folders.settingsFile(), c.settings) << c.user.xdgConfigHome;
        // Order matters: the user's folder precedes the shipped one. Paths compare element by
        // element, so the shipped folder is expected without "." or ".." parts.
        EXPECT_EQ(folders.assetFolders(),
                  (std::vector<fs::path>{c.userAssets, tree.share.lexically_normal()}));
    }
}

TEST(ProgramFoldersTest, UserStripsComeBeforeTheShippedOnes) {
    Tree tree;
    const fs::path data = tree.root / "data";
    touch(tree.share / "HalphaPaletteBright.bmp");
    touch(tree.share / "User1.bmp");
    touch(data / "pyrelume" / "User1.bmp");
    const ProgramFolders folders =
        locateProgramFolders(tree.bin, {.xdgDataHome = data.string(), .home = "/home/ann"});
    const fs::path shipped = tree.share.lexically_normal();
    EXPECT_EQ(folders.asset("User1.bmp"), data / "pyrelume" / "User1.bmp");
    EXPECT_EQ(folders.asset("HalphaPaletteBright.bmp"), shipped / "HalphaPaletteBright.bmp");
    // Found in neither folder, the name resolves to the last one, the shipped folder.
    EXPECT_EQ(folders.asset("Missing.bmp"), shipped / "Missing.bmp") << "named where it belongs";
}

}  // namespace
}  // namespace pyrelume

/*
 * Checks what a scripted session writes to disk: pictures in the "processed" folder and settings
 * in pyrelume.ini. Each test builds a fresh home folder, feeds command lines to runScript, then
 * compares the printed text with the files left behind. Session supplies the source picture and
 * the load commands that come before a test's own script. State passes between runs, and across a
 * restart within one run, only through that home folder.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "fixture_files.h"
#include "script_harness.h"

namespace pyrelume {
namespace {

namespace fs = std::filesystem;
using fixtures::TempFolder;

// A home folder and a small 8-bit source picture beside a "processed" folder to be.
struct Session {
    // Must stay declared before `source`, whose initializer builds its path from it.
    TempFolder home;
    fs::path source = home / "sun.tif";

    Session() {
        std::vector<std::uint16_t> samples(6 * 4);
        // The 24 samples run 0, 10, ... 230, so each pixel differs and the largest still fits in 8
        // bits.
        for (std::size_t i = 0; i < samples.size(); ++i) {
            samples[i] = static_cast<std::uint16_t>(i * 10);
        }
        fixtures::writeGrayTiff(source, 6, 4, 8, samples);
    }
    // Loads the source in 8-bit mode (no recombination, no closing message), then runs `more`.
    ScriptRun loadThen(const std::string& more, const std::string& before = "") {
        // `before` comes ahead of the click so that its settings are in force when the load runs.
        // The dialog answer must also be queued first, because a file dialog with nothing queued
        // counts as cancelled.
        return runScript(home.path(), before + "set CameraBit 8\ndialog " + source.string() +
                                          "\nclick ButtonLoadImage\n" + more);
    }
    fs::path processed(const std::string& name) const { return home / "processed" / name; }
    std::vector<std::string> processedFiles() const {
        std::vector<std::string> names;
        if (fs::exists(home / "processed")) {
            for (const auto& entry : fs::directory_iterator(home / "processed")) {
                names.push_back(entry.path().filename().string());
            }
        }
        // Directory iteration has no set order, so sorting is what lets tests compare against a
        // fixed list. A missing folder gives an empty list.
        std::sort(names.begin(), names.end());
        return names;
    }
};

// A file that cannot be opened yields an empty vector, which is why callers check the size before
// indexing.
std::vector<std::uint8_t> readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Saving, LoadSavesTheLeftImageUnderTheSuffixItFoundAndStampsTheNext) {
    Session s;
    const ScriptRun run = s.loadThen("print EditSuffix\nclick ButtonJustSave\n");
    EXPECT_EQ(run.status, 0);
    std::smatch stamp;
    // The load used the suffix "-" and then put a dash and twelve digits into the field. The match
    // must succeed before going on, since stamp[1] becomes part of the second expected file name.
    ASSERT_TRUE(std::regex_search(run.out, stamp, std::regex("EditSuffix: text=\"(-[0-9]{12})\"")));
    EXPECT_EQ(s.processedFiles(),
              (std::vector<std::string>{"Image-8BitHigh-.jpg",
                                        "UserSaveVersion" + stamp[1].str() + ".jpg"}));
}

TEST(Saving, SaveWritesTheRightImageInTheChosenFormats) {
    Session s;
    // A different suffix before each save keeps the results apart, so each file can be traced to
    // its format choice: 2 gives a PNG, 3 a BMP, and 0 both a JPEG and a PNG.
    const ScriptRun run = s.loadThen(
        "set EditSuffix \"\"\nset RadioGroupSavings 2\nclick ButtonJustSave\n"
        "set EditSuffix -b\nset RadioGroupSavings 3\nclick ButtonJustSave\n"
        "set EditSuffix -both\nset RadioGroupSavings 0\nclick ButtonJustSave\n"
        "dump right " +
        (s.home / "right.png").string() + "\nstate\n");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("\nSFX=-both\n"), std::string::npos) << run.out;
    EXPECT_EQ(s.processedFiles(),
              (std::vector<std::string>{"Image-8BitHigh-.jpg", "UserSaveVersion-b.bmp",
                                        "UserSaveVersion-both.jpg", "UserSaveVersion-both.png",
                                        "UserSaveVersion.png"}));

    const Bitmap32 right = readRgbaPng(s.home / "right.png");
    Bitmap32 opaque = right;
    // The dump keeps the alpha held in memory while the saved PNG is fully opaque, so alpha is
    // forced to 255 before the two are compared.
    for (Color32& pixel : opaque.pixels()) {
        pixel = withAlpha(pixel, 255);
    }
    EXPECT_EQ(readRgbaPng(s.processed("UserSaveVersion.png")), opaque);

    // The BMP keeps every pixel's alpha (0 after a load), bottom row first.
    const auto bmp = readBytes(s.processed("UserSaveVersion-b.bmp"));
    // 122 bytes of headers plus 4 bytes for each of 6 x 4 pixels makes 218. Asserted because the
    // checks below index into the data.
    ASSERT_EQ(bmp.size(), 122u + 4 * 6 * 4);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[10], 122);
    const std::size_t bottomLeft = 122;
    // Row 3 is the last of the four rows, and it comes first in the file. A pixel's bytes run
    // blue, green, red, alpha, so its alpha is 3 bytes further on.
    EXPECT_EQ(bmp[bottomLeft], blueOf(right.pixel(0, 3)));
    EXPECT_EQ(bmp[bottomLeft + 3], 0);
}

TEST(Saving, RefusedSavesWriteNothing) {
    // `error` holds the word PROCESSED where the folder's path belongs, because each case runs in
    // its own temporary home and the path is known only then.
    struct Case {
        std::string script;
        std::string error;
    };
    const Case cases[] = {
        {"set RadioGroupSavings -1\nclick ButtonJustSave\n", "error: Unsupported format"},
        {"set EditSuffix /../../escape\nclick ButtonJustSave\n",
         "error: Cannot create file PROCESSED/UserSaveVersion/../../escape: the suffix must not "
         "hold a path separator or be \".\" or \"..\""},
        {"set EditSuffix ..\nclick ButtonJustSave\n",
         "error: Cannot create file PROCESSED/UserSaveVersion..: the suffix must not hold a path "
         "separator or be \".\" or \"..\""},
    };
    for (const Case& c : cases) {
        Session s;
        const ScriptRun run = s.loadThen(c.script);
        const std::string expected =
            std::regex_replace(c.error, std::regex("PROCESSED"), (s.home / "processed").string());
        EXPECT_NE(run.out.find(expected + "\n"), std::string::npos) << run.out;
        // The load's own JPEG is the one file allowed, so a refused save must leave neither a
        // partial file nor one under another name.
        EXPECT_EQ(s.processedFiles(), std::vector<std::string>{"Image-8BitHigh-.jpg"});
    }

    // With nothing loaded the save is refused before any format or suffix matters, and the error
    // is the whole output.
    TempFolder home;
    EXPECT_EQ(runScript(home.path(), "click ButtonJustSave\n").out,
              "error: There is no image to save: load an image first.\n");
}

TEST(Saving, AFailedJpegMeansNoPng) {
    Session s;
    // A directory already holding the JPEG's name makes creating that file fail, even for a user
    // who may write anywhere. Choice 0 would otherwise write the PNG as well.
    fs::create_directories(s.processed("UserSaveVersion-x.jpg"));
    const ScriptRun run =
        s.loadThen("set EditSuffix -x\nset RadioGroupSavings 0\nclick ButtonJustSave\n");
    EXPECT_NE(
        run.out.find("error: Cannot create file " + s.processed("UserSaveVersion-x.jpg").string()),
        std::string::npos)
        << run.out;
    EXPECT_FALSE(fs::exists(s.processed("UserSaveVersion-x.png")));
}

TEST(Settings, LoadStoresTheControlsAsTheyWereAndTheNextStartShowsThem) {
    Session s;
    // StartClick restarts the session, so the printed values come from the settings file. The
    // suffix reads "-" because it was stored as it stood at the load, not as the stamp put there
    // afterwards.
    const ScriptRun run = s.loadThen(
        "click StartClick\nprint CameraBit\nprint RadioGroup1\nprint EditSuffix\n"
        "print CheckBoxGaussian\nprint PanelDefaultDir\n",
        "set BG 3\nset CheckBoxGaussian 0\nset RadioGroupPalettes 4\n");
    EXPECT_NE(run.out.find("restart\nCameraBit: text=\"8\" enabled=1\n"
                           "RadioGroup1: index=1 enabled=1\n"
                           "EditSuffix: text=\"-\" enabled=1\n"
                           "CheckBoxGaussian: checked=0 enabled=1\n"
                           "PanelDefaultDir: caption=\"Default Directory: " +
                           s.home.path().string() + "\" enabled=1\n"),
              std::string::npos)
        << run.out;
    std::ifstream ini(s.home / "pyrelume.ini");
    const std::string text{std::istreambuf_iterator<char>(ini), std::istreambuf_iterator<char>()};
    // Compares the whole file, so a new, missing or reordered key fails here. An empty field is
    // still written, as EditKmPix shows.
    EXPECT_EQ(text, "[Settings]\nLastDir=" + s.home.path().string() +
                        "\n[Controls]\nCameraBit=8\nBG=3\nRadioGroup1=1\nRadioGroupPalettes=4\n"
                        "RadioGroupSavings=1\nCheckBoxGaussian=0\nEditSuffix=-\nEditKmPix=\n");
}

TEST(Settings, StoredItemsAreBroughtIntoRange) {
    // An index past the end becomes the last item (7 to 3), and one below -1 becomes -1, no
    // selection. Text that is no number leaves the default 1, hexadecimal is read, and a nonzero
    // check box value such as 2 counts as ticked.
    const std::pair<const char*, const char*> cases[] = {
        {"RadioGroup1=7", "RadioGroup1: index=3"},
        {"RadioGroup1=-5", "RadioGroup1: index=-1"},
        {"RadioGroup1=abc", "RadioGroup1: index=1"},
        {"RadioGroup1=0x2", "RadioGroup1: index=2"},
        {"CheckBoxGaussian=0", "CheckBoxGaussian: checked=0"},
        {"CheckBoxGaussian=2", "CheckBoxGaussian: checked=1"},
    };
    for (const auto& [stored, shown] : cases) {
        TempFolder home;
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the session starts.
        std::ofstream(home / "pyrelume.ini") << "[Controls]\n" << stored << "\n";
        const std::string name = std::string(shown).substr(0, std::string(shown).find(':'));
        // Only the leading part is compared, since the printed line goes on with the enabled flag.
        EXPECT_EQ(runScript(home.path(), "print " + name + "\n").out.substr(0, strlen(shown)),
                  shown);
    }
}

TEST(Settings, AnUnwritableSettingsFileStopsTheLoadBeforeDecoding) {
    Session s;
    // A directory under the settings file's name cannot be opened for writing. The 0 by 0 image
    // and the unchanged caption then show that the load stopped early.
    fs::create_directory(s.home / "pyrelume.ini");
    const ScriptRun run = s.loadThen("caption\nprint ImageHigh\n");
    EXPECT_EQ(run.out, "error: Unable to write to " + (s.home / "pyrelume.ini").string() +
                           "\ncaption: \"Pyrelume V1.41\"\nImageHigh: width=0 height=0\n");
}

TEST(OpenSaveFolder, OpensTheChosenFolderAndNothingOnCancel) {
    TempFolder home;
    // One answer is queued for two clicks. The second click finds the queue empty, which counts as
    // cancel and prints nothing.
    const ScriptRun run = runScript(home.path(),
                                    "dialog /data/sun/processed/red\n"
                                    "click PanelOpenSave\nclick PanelOpenSave\n");
    EXPECT_EQ(run.out, "folder-opened: /data/sun/processed/red\n");
}

}  // namespace
}  // namespace pyrelume

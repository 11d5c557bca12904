/*
 * Checks that the compose command and the program's window, driven by a script, produce identical
 * files from the same frame and settings. A test writes the same synthetic frame into two folders,
 * runs compose in one and a scripted session in the other, then reads both processed folders with
 * resultsIn and compares names and bytes. Settings must therefore be stated twice, as command
 * options and as script steps, and the two have to be changed together. The last test runs compose
 * alone and checks the reason it gives for a failure.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "compose_night.h"
#include "image/bmp_writer.h"

namespace pyrelume {
namespace {

namespace fs = std::filesystem;

// Every result in `folder` and its bytes, by name; the run's own notes (dot files) left out.
std::map<std::string, std::string> resultsIn(const fs::path& folder) {
    // The iterator throws if the folder does not exist, so a run that wrote nothing at all ends
    // the test instead of yielding an empty map.
    std::map<std::string, std::string> results;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(".")) {
            // Binary mode keeps line-end bytes as they are, which a byte-for-byte comparison
            // needs.
            std::ifstream file(entry.path(), std::ios::binary);
            results[name] = std::string(std::istreambuf_iterator<char>(file), {});
        }
    }
    return results;
}

// A 12-bit frame as a camera with poor seeing writes it: an oval disk with a spicule rim.
void writeFrame(const fs::path& path) {
    // Called once for each folder, so the comparisons rely on the same scene giving the same
    // samples each time, noise included.
    fixtures::SunScene scene{260, 240, 130.3, 120.6, 90, 4};
    scene.diskLevel = 40000;
    scene.seeingSigma = 3;
    scene.rimLevel = 0.06 * scene.diskLevel;
    scene.cameraBits = 12;
    // Makes the axes differ by about 2 % (1 / 0.98 is 1.0204), which gives the --round-disk case
    // an oval to correct.
    scene.flattening = 0.02;
    scene.ovalAngle = 0.4;
    scene.noise = 0.002;
    fixtures::writeGrayTiff(path.string(), scene.width, scene.height, 16,
                            fixtures::syntheticSun(scene));
}

// A frame with the palette strips beside the program that colours it.
void writeFrameAndPalettes(const fs::path& folder, const std::string& frame = "a.tif") {
    writeFrame(folder / frame);
    Bitmap32 strip(1, 256);
    for (int r = 0; r < 256; ++r) {
        const auto level = static_cast<std::uint8_t>(r);
        strip.setPixel(0, r, color32(255, level, static_cast<std::uint8_t>(255 - r), level / 2));
    }
    // Both names hold the same strip: choosing Dark picks another file but gives the same colours.
    for (const char* name : {"HalphaPaletteBright.bmp", "HalphaPaletteDark.bmp"}) {
        fixtures::writeBytes(folder / name, encodeBmp(strip));
    }
}

// One setting said in both languages. The arguments are added to a common set and must not be
// empty, as the first one labels failures. The steps are script lines, each ending in a line
// break, that run after the frame is loaded.
struct SameSettings {
    std::vector<std::string> composeArguments;
    std::string windowSteps;  // between loading the frame and leaving the window
};

// compose and the window, given the same frame and settings, write the same files.
TEST(ComposeMatchesWindow, TheSameSettingsWriteTheSameFiles) {
    // In the scripts an "answer yes" line stands directly before each colouring click, and scripts
    // that colour nothing have none. The limb case spells its six numbers as three mouse clicks:
    // 50,60,210,70,130,211 becomes (50, 60), (210, 70) and (130, 211). The round-disk case clicks
    // PanelRoundDisk where most others click PanelAutoLimb.
    const SameSettings cases[] = {
        {{"--colorize", "both"},
         "click PanelAutoLimb\nclick ButtonCopyHighToLow\nanswer yes\nclick SColorization\n"
         "answer yes\nclick TColorization\n"},
        {{"--no-blend", "--colorize", "target", "--negative", "--palette", "Dark"},
         "set CheckBoxBlendH2L 0\nset RadioGroupPalettes 1\nclick PanelAutoLimb\n"
         "click ButtonCopyHighToLow\nanswer yes\nclick TNegClz\n"},
        {{"--composite", "seamless", "--colorize", "source"},
         "set CheckBoxSeamless 1\nclick PanelAutoLimb\nclick ButtonCopyHighToLow\n"
         "answer yes\nclick SColorization\n"},
        {{"--round-disk", "--intensity", "extreme", "--no-denoise"},
         "click PanelRoundDisk\nclick ButtonCopyHighToLow\n"},
        {{"--limb", "50,60,210,70,130,211", "--bg", "9"},
         "mouse ImageHigh left 50 60\nmouse ImageHigh left 210 70\nmouse ImageHigh left 130 211\n"
         "click ButtonCopyHighToLow\n"},
        {{"--lr", "1.5:8", "--unsharp", "2:0.5"},
         "click PanelAutoLimb\nclick ButtonCopyHighToLow\n"},
        // Any finish composes seamlessly, the window's curves as compose's.
        {{"--flat-disk", "--disk-contrast", "3", "--prominence-contrast", "2.5", "--disk-curve",
          "0,0 0.3,0.45 0.8,0.9 1,1", "--prominence-curve", "gamma:0.7", "--colorize", "target"},
         "set CheckBoxFlatDisk 1\nset EditDiskContrast 3\nset EditProminenceContrast 2.5\n"
         "set EditDiskCurve \"0,0 0.3,0.45 0.8,0.9 1,1\"\nset EditProminenceCurve gamma:0.7\n"
         "click PanelAutoLimb\nclick ButtonCopyHighToLow\nanswer yes\nclick TColorization\n"},
        {{"--disk-curve", "straight:0,0.05 0.5,0.6 1,1"},
         "set EditDiskCurve \"straight:0,0.05 0.5,0.6 1,1\"\nclick PanelAutoLimb\n"
         "click ButtonCopyHighToLow\n"},
    };
    for (const SameSettings& settings : cases) {
        const std::string& name = settings.composeArguments.front();
        // Compose works in night and the window in session. Both are new for each case, so files
        // of an earlier case cannot enter the comparison.
        fixtures::TempFolder night, session;
        writeFrameAndPalettes(night.path());
        writeFrameAndPalettes(session.path());
        std::vector<std::string> arguments = {(night / "a.tif").string(), "--camera-bit", "12",
                                              "--format", "png"};
        arguments.insert(arguments.end(), settings.composeArguments.begin(),
                         settings.composeArguments.end());
        const CommandRun composed = compose(night.path(), arguments);
        ASSERT_EQ(composed.status, 0) << name << composed.err;

        // The window's controls as compose's options set them; the intensity and background
        // before the load, which reads them.
        std::string before = "set CameraBit 12\nset RadioGroupSavings 2\nset EditSuffix -a\n";
        const auto& given = settings.composeArguments;
        // Settings needed before the load are recognised by a word among the arguments. "extreme"
        // stands for --intensity extreme and --no-denoise together, so a case that uses it without
        // --no-denoise would need its own branch.
        if (std::find(given.begin(), given.end(), "extreme") != given.end()) {
            before += "set RadioGroup1 2\nset CheckBoxGaussian 0\n";
        }
        // Matches any argument that is exactly "9", not just the value of --bg, so another option
        // with that value would set the background too.
        if (std::find(given.begin(), given.end(), "9") != given.end()) {
            before += "set BG 9\n";
        }
        // Sets both sharpening fields to fixed values, which must stay equal to the 1.5:8 and
        // 2:0.5 of the case that passes --lr.
        if (std::find(given.begin(), given.end(), "--lr") != given.end()) {
            before +=
                "set CheckBoxSharpen 1\nset EditSharpenLR 1.5:8\nset EditSharpenUnsharp 2:0.5\n";
        }
        // The dialog line names the file before the click on the load button that asks for it. The
        // suffix is set on both sides of the load, so that the load's own result and the later
        // saves end in -a, as compose names them.
        const ScriptRun window =
            runScript(session.path(), before + "dialog " + (session / "a.tif").string() +
                                          "\nclick ButtonLoadImage\nset EditSuffix -a\n" +
                                          settings.windowSteps);
        ASSERT_EQ(window.status, 0) << name << window.out << window.err;
        // A session can end with status 0 although a step was refused, so its output is searched
        // as well.
        ASSERT_EQ(window.out.find("error:"), std::string::npos) << name << window.out;

        const auto fromCompose = resultsIn(night / "processed");
        const auto fromWindow = resultsIn(session / "processed");
        // At least the load's result and the composite; without this, two nearly empty folders
        // would agree.
        EXPECT_GE(fromCompose.size(), 2u) << name;
        // Equal counts, together with finding each window file among compose's, mean that the two
        // sets of names are the same.
        EXPECT_EQ(fromCompose.size(), fromWindow.size()) << name;
        for (const auto& [file, bytes] : fromWindow) {
            const auto match = fromCompose.find(file);
            ASSERT_NE(match, fromCompose.end()) << name << ": compose wrote no " << file;
            // Compared inside EXPECT_TRUE so that a failure prints the file's name and not the
            // bytes of two images.
            EXPECT_TRUE(match->second == bytes) << name << ": " << file << " differs";
        }
    }
}

// Turned solar north up, and annotated, the window's saves are compose's results; compose takes
// the camera angle and the UTC offset the window stored.
TEST(ComposeMatchesWindow, NorthUpTurnsTheWindowsSavesAsComposeTurnsItsResults) {
    // The stem is a date and time. The script below repeats it as the suffix, so the window's file
    // names match those compose derives from the frame.
    const std::string frame = "20240805_094030.tif";
    // Filled by the plain pass and read by the annotated one, so it lives outside the loop and
    // false has to come before true.
    std::map<std::string, std::string> plain;
    for (const bool annotated : {false, true}) {
        SCOPED_TRACE(annotated ? "annotated" : "plain");
        fixtures::TempFolder night, session;
        writeFrameAndPalettes(night.path(), frame);
        writeFrameAndPalettes(session.path(), frame);
        // The camera angle and the UTC offset are each followed by a "leave" step; they are the
        // two values compose later takes from the stored settings. The flip has no such step and
        // is given to compose as an option.
        const ScriptRun window = runScript(
            session.path(),
            "set CameraBit 12\nset RadioGroupSavings 2\nset CheckBoxNorthUp 1\n" +
                std::string(annotated ? "set CheckBoxAnnotate 1\n" : "") +
                "set EditCameraAngle 25\nleave EditCameraAngle\nset EditUtcOffset 2\n"
                "leave EditUtcOffset\nset EditFlip h\nset EditSuffix -20240805_094030\ndialog " +
                (session / frame).string() +
                "\nclick ButtonLoadImage\nset EditSuffix -20240805_094030\nclick PanelAutoLimb\n"
                "click ButtonCopyHighToLow\nanswer yes\nclick SColorization\nanswer yes\n"
                "click TColorization\n");
        ASSERT_EQ(window.status, 0) << window.out << window.err;
        // These prefixes mark complaints in the session's output, which the status alone would not
        // show.
        ASSERT_EQ(window.out.find("North Up:"), std::string::npos) << window.out;
        ASSERT_EQ(window.out.find("Annotate:"), std::string::npos) << window.out;
        ASSERT_EQ(window.out.find("error:"), std::string::npos) << window.out;

        // Has to come after the session, which stores the values, and before compose, which reads
        // them. The arguments below leave out the angle and the offset, so the values cannot come
        // from the command line.
        fs::copy_file(session / "pyrelume.ini", night / "pyrelume.ini");
        std::vector<std::string> arguments{(night / frame).string(),
                                           "--camera-bit",
                                           "12",
                                           "--format",
                                           "png",
                                           "--north-up",
                                           "--flip",
                                           "h",
                                           "--colorize",
                                           "both"};
        if (annotated) {
            arguments.push_back("--annotate");
        }
        const CommandRun composed = compose(night.path(), arguments);
        ASSERT_EQ(composed.status, 0) << composed.err;
        // The stored values the run took, each a whole word of its settings line.
        for (const char* taken : {" --utc-offset 2", " --camera-angle 25"}) {
            const std::size_t at = composed.out.find(taken);
            ASSERT_NE(at, std::string::npos) << composed.out;
            // A space must follow, so " --camera-angle 25" does not pass for 250 or 25.5. If the
            // text ended right there, the index would give the string's closing null, which is no
            // space, and the check would fail cleanly.
            EXPECT_TRUE(std::isspace(composed.out[at + std::strlen(taken)])) << composed.out;
        }

        const auto fromCompose = resultsIn(night / "processed");
        const auto fromWindow = resultsIn(session / "processed");
        // The load's result, the composite and the two colourings.
        EXPECT_EQ(fromCompose.size(), 4u);
        EXPECT_EQ(fromCompose.size(), fromWindow.size());
        for (const auto& [file, bytes] : fromWindow) {
            const auto match = fromCompose.find(file);
            ASSERT_NE(match, fromCompose.end()) << "compose wrote no " << file;
            EXPECT_TRUE(match->second == bytes) << file << " differs";
            // Requires the word in each result but the load's own, which must not have it. The
            // search runs over the raw file, so the word has to be stored there uncompressed.
            EXPECT_EQ(bytes.find("ROTATION") == std::string::npos,
                      file.starts_with("Image-8BitHigh"))
                << file;
            if (annotated && !file.starts_with("Image-8BitHigh")) {
                // at() throws if the plain pass wrote no file of this name, so the two passes must
                // also agree on names.
                EXPECT_NE(bytes, plain.at(file)) << file << " carries no annotation";
            }
        }
        if (!annotated) {
            plain = fromWindow;
        }
    }
}

// The curves the window saves among its results give compose, as @FILE, the window's composite
// byte for byte; a curve the window cannot use refuses the insertion and writes nothing.
TEST(ComposeMatchesWindow, CurvesTheWindowSavedGiveComposeTheSameComposite) {
    fixtures::TempFolder session, night;
    writeFrame(session / "a.tif");
    writeFrame(night / "a.tif");
    // Both scripts start with these steps, so the second one loads the frame afresh after the
    // refused insertion.
    const std::string load = "set CameraBit 12\nset RadioGroupSavings 2\ndialog " +
                             (session / "a.tif").string() +
                             "\nclick ButtonLoadImage\nset EditSuffix -a\nclick PanelAutoLimb\n";
    // The second point has no comma and thus no output value, which makes the curve unusable.
    const ScriptRun refused = runScript(
        session.path(), load + "set EditDiskCurve \"0,0 0.5\"\nclick ButtonCopyHighToLow\n");
    // The refusal is a message to the user and not a failure of the script, so the status stays 0.
    ASSERT_EQ(refused.status, 0) << refused.err;
    EXPECT_NE(refused.out.find("message: Invalid finish: disk curve \"0.5\" is no point IN,OUT"),
              std::string::npos)
        << refused.out;
    // Asks for the composite by name, as the load may already have written its own result. It also
    // shows that the composite read further down comes from the second session.
    EXPECT_FALSE(fs::exists(session / "processed" / "BlendedVersion-a.png")) << refused.out;

    // The curves are set before PanelSaveCurves is clicked, as that click writes them to
    // disk.curve and prominences.curve. One has the straight: prefix and the other has none, so
    // both notations make the trip through a file.
    const ScriptRun window =
        runScript(session.path(), load +
                                      "set EditDiskCurve \"0,0.02 0.4,0.3 0.9,0.95 1,1\"\n"
                                      "set EditProminenceCurve \"straight:0,0 0.1,0.3 1,1\"\n"
                                      "click PanelSaveCurves\nclick ButtonCopyHighToLow\n");
    ASSERT_EQ(window.status, 0) << window.err;
    const fs::path folder = session / "processed";
    EXPECT_NE(window.out.find("message: Curves saved"), std::string::npos) << window.out;
    // Compose runs in night but reads the curves straight from the session's processed folder.
    const CommandRun composed = compose(
        night.path(), {(night / "a.tif").string(), "--camera-bit", "12", "--format", "png",
                       "--disk-curve", "@" + (folder / "disk.curve").string(), "--prominence-curve",
                       "@" + (folder / "prominences.curve").string()});
    ASSERT_EQ(composed.status, 0) << composed.err;
    const auto fromWindow = resultsIn(folder);
    const auto fromCompose = resultsIn(night / "processed");
    // Just the composite is compared, since the window's folder also holds the curve files, which
    // compose does not write. The counts are asserted first because at() throws on a missing name.
    ASSERT_EQ(fromWindow.count("BlendedVersion-a.png"), 1u) << window.out;
    ASSERT_EQ(fromCompose.count("BlendedVersion-a.png"), 1u) << composed.out;
    EXPECT_TRUE(fromWindow.at("BlendedVersion-a.png") == fromCompose.at("BlendedVersion-a.png"));
}

// compose names why the frame has no round disk, as the libraries tell it.
TEST(ComposeMatchesWindow, RoundDiskOnAFrameWithoutADiskNamesTheRealReason) {
    fixtures::TempFolder night;
    const std::string blank = (night / "blank.tif").string();
    // All 64 * 48 = 3072 samples are 300, so there is no edge that could be taken for a limb.
    fixtures::writeGrayTiff(blank, 64, 48, 16, std::vector<std::uint16_t>(64 * 48, 300));
    const CommandRun run = compose(night.path(), {blank, "--round-disk"});
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err.find(blank + ": No solar disk found"), std::string::npos) << run.err;
    // An undefined circle would be a consequence of the missing disk; the user should read the
    // cause.
    EXPECT_EQ(run.err.find("Undefined circle"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace pyrelume

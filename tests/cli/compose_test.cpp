/*
 * Runs the compose command on small synthetic frames and pins what a user sees: the exit status,
 * the text on both output streams and the files left in the processed folder. Each test builds its
 * own Night, so settings and results do not pass from test to test, though the cases looped over
 * inside a test share one folder. The status tells the outcomes apart: 0 when nothing fails, 1
 * when a frame fails, 2 when the command line or a stored setting is refused. Two tests drive the
 * window's controls through a script instead and check the messages and state it prints.
 */
#include "cli/compose.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

#include "cli/sharpen_command.h"
#include "compose_night.h"
#include "fits_fixture.h"
#include "fixture_files.h"
#include "jpeg_files.h"
#include "script_harness.h"
#include "small_tmpfs.h"
#include "special_files.h"
#include "synthetic_sun.h"

namespace pyrelume {
namespace {

namespace fs = std::filesystem;

TEST(Compose, ComposesEveryGoodFileAndReportsTheBadOne) {
    Night night;
    // Two jobs may finish their frames in either order, so the checks on single frames below
    // search from the closing bracket on and leave the counter before it open.
    const CommandRun run = compose(
        night.folder.path(), {night.files[0], night.files[1], night.files[2], "--camera-bit", "12",
                              "--format", "png", "--no-blend", "--jobs", "2"});
    EXPECT_EQ(run.status, 1);
    // The line spells out options that were not given as well, such as --bg 5 and --feather 12, so
    // a changed default, a new option or another order of the options breaks this check.
    EXPECT_TRUE(run.out.starts_with(
        "settings: --camera-bit 12 --bg 5 --intensity bright --denoise --no-sharpen --deringing "
        "--limb auto --no-blend --composite paste --feather 12 --limb-offset 0 --no-flat-disk "
        "--disk-contrast 0 --prominence-contrast 0 --colorize none "
        "--palette Bright --utc-offset 0 --camera-angle 0 --flip none --format png --depth 8 "
        "--suffix - --keep 25 --point-size 40\n"))
        << run.out;
    EXPECT_NE(run.out.find("] " + night.files[0] +
                           ": Image-8BitHigh-a.png Un-BlendedVersion-a.png (Disk: Center=("),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("\n2 of 3 files composed, 1 failed, 0 skipped, in "), std::string::npos)
        << run.out;
    EXPECT_TRUE(run.out.ends_with(" s\nresults in " + (night.folder / "processed").string() + "\n"))
        << run.out;
    // Only the start of the error stream and the opening words of the broken frame's message are
    // pinned; the detailed reason after them is left free.
    EXPECT_TRUE(run.err.starts_with("pyrelume-cli compose: [") &&
                run.err.find("] " + night.files[2] + ": Error when loading image! ") !=
                    std::string::npos)
        << run.err;
    for (const char* name : {"Image-8BitHigh-a.png", "Un-BlendedVersion-a.png",
                             "Image-8BitHigh-b.png", "Un-BlendedVersion-b.png"}) {
        EXPECT_TRUE(night.made(name)) << name;
    }
    // With --no-blend the blended picture must be missing, not merely left out of the report.
    EXPECT_FALSE(night.made("BlendedVersion-a.png"));
    EXPECT_FALSE(fs::exists(night.folder / "pyrelume.ini")) << "the user's settings stay";
}

// A JPEG given as a frame is refused in the same words by every command that reads frames, on
// its own line, and the other frames go on.
TEST(Compose, AJpegFrameIsRefusedInWordsOfItsOwnAndTheOthersGoOn) {
    Night night;
    const std::string why =
        ": JPEG frames are not read (lossy, 8 bits a sample); TIFF, PNG and FITS frames are\n";
    // Both endings, the short one in lower case and the long one in upper case, must meet the same
    // refusal.
    for (const char* name : {"c.jpg", "d.JPEG"}) {
        const std::string jpeg = (night.folder / name).string();
        fixtures::writeBytes(jpeg, fixtures::plainJpeg(std::vector<std::uint8_t>(64 * 48, 128), 64,
                                                       48, fixtures::JpegSamples::Gray));
        // The JPEG in second place gives the counter [2/2]; the sharpen run below puts it first
        // and expects [1/2]. The whole error stream is compared, so the good frame may write
        // nothing there.
        const CommandRun composed =
            compose(night.folder.path(), {night.files[0], jpeg, "--format", "png", "--jobs", "1"});
        EXPECT_EQ(composed.status, 1);
        EXPECT_EQ(composed.err, "pyrelume-cli compose: [2/2] " + jpeg + why);
        EXPECT_TRUE(night.made("Image-8BitHigh-a.png"));
        const CommandRun sharpened = runCommand(sharpenCommand, night.folder.path(),
                                                {jpeg, night.files[0], "--unsharp", "1:0.5"});
        EXPECT_EQ(sharpened.status, 1);
        EXPECT_EQ(sharpened.err, "pyrelume-cli sharpen: [1/2] " + jpeg + why);
        EXPECT_TRUE(night.made("Sharpened-a.tif"));
    }
}

// A FIFO or a device given as a frame would keep the run waiting for ever, or never end: each
// such name, a folder too, is named for what it is on its line, and the other frames go on.
TEST(Compose, FramesThatAreNoFilesAreNamedAndTheOthersGoOn) {
    Night night;
    std::vector<std::string> arguments = {night.files[0]};
    // Keeps the objects behind the special files alive until the test ends, so that they outlast
    // the run that is given their paths.
    std::vector<std::unique_ptr<fixtures::SpecialFileAt>> specials;
    for (const fixtures::SpecialFile kind : fixtures::kSpecialFiles) {
        // The number is the count of specials made so far, read before push_back adds the next:
        // special-0.tif, then special-1.tif. The .tif ending makes each look like a frame by its
        // name.
        const fs::path path =
            night.folder / ("special-" + std::to_string(specials.size()) + ".tif");
        specials.push_back(std::make_unique<fixtures::SpecialFileAt>(kind, path));
        arguments.push_back(path.string());
    }
    // The options go after the paths, so arguments[0] stays the good frame and special number i
    // stays at i + 1, which the loop over the messages relies on.
    for (const char* option : {"--camera-bit", "12", "--jobs", "2"}) {
        arguments.push_back(option);
    }
    const CommandRun run = compose(night.folder.path(), arguments);
    EXPECT_EQ(run.status, 1);
    // One good frame and four special ones make five, so a new kind in kSpecialFiles changes both
    // the total and the failed count here.
    EXPECT_NE(run.out.find("\n1 of 5 files composed, 4 failed, 0 skipped, in "), std::string::npos)
        << run.out;
    for (std::size_t i = 0; i < std::size(fixtures::kSpecialFiles); ++i) {
        const std::string path = arguments[i + 1];
        // The path is expected twice, as the label of the line and again inside the message, and
        // the newline at the end makes sure that nothing follows the reason.
        EXPECT_NE(run.err.find("] " + path + ": Error when loading image! " + path + " - " +
                               fixtures::notAFileMessage(fixtures::kSpecialFiles[i], path) + "\n"),
                  std::string::npos)
            << run.err;
    }
    // Neither --format nor --no-blend is given here, so the good frame gets a blended JPEG by
    // default.
    EXPECT_TRUE(night.made("BlendedVersion-a.jpg"));
}

// A full device is told in a person's words, naming the folder whose device it is, whether
// it holds the results or the scratch folder they are made in; nothing of the frame is left
// in the results folder. Mounting the small disks needs root: elsewhere the test skips.
TEST(Compose, AFullDeviceIsNamedAndLeavesNothingHalfWritten) {
    Night night;
    // The disk has 163840 bytes. Uncompressed, 200 * 180 samples of two bytes take 72000 of them,
    // and a 24-bit BMP of the same size needs another 108000, which no longer fits.
    const fixtures::SmallTmpfs frames(160 * 1024);  // room for the frame, not its results
    const fixtures::SmallTmpfs scratch(4096);
    if (!frames.mounted() || !scratch.mounted()) {
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    }
    // The frame is copied onto the small disk because its results go into a processed folder
    // beside it; the home folder of the run stays on the ordinary disk.
    const fs::path frame = frames / "a.tif";
    fs::copy_file(night.files[0], frame);
    // Copied into a string, because the pointer from getenv may no longer hold the old value once
    // setenv has changed the variable.
    const std::optional<std::string> temporaryBefore =
        std::getenv("TMPDIR") ? std::optional<std::string>(std::getenv("TMPDIR")) : std::nullopt;
    // temp_directory_path() reads TMPDIR while this table is built, before the loop changes it, so
    // the first case keeps the usual scratch folder and runs out of room only in processed. The
    // second case moves the scratch folder to the 4096-byte disk, and the error must then name
    // that folder, although the frame's disk is just as short of room.
    const struct {
        const char* full;
        std::string temporary;
        std::string why;
    } cases[] = {
        {"results", fs::temp_directory_path().string(),
         "cannot write processed/BlendedVersion-a.bmp: no space left on the device holding "
         "processed/"},
        {"scratch", scratch.path().string(),
         "cannot write the results: no space left on the device holding the temporary folder " +
             scratch.path().string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.full);
        // The 1 replaces a value that is already set, which the second pass needs, since the first
        // has set the variable by then.
        setenv("TMPDIR", c.temporary.c_str(), 1);
        const CommandRun run =
            compose(night.folder.path(), {frame.string(), "--camera-bit", "12", "--format", "bmp"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "pyrelume-cli compose: [1/1] " + frame.string() + ": " + c.why + "\n");
        // The results folder may have been made or not, as long as it holds nothing. Leftovers
        // would also take room on the frame's disk from the next case.
        EXPECT_TRUE(!fs::exists(frames / "processed") || fs::is_empty(frames / "processed"));
        EXPECT_TRUE(fs::is_empty(scratch.path()));
    }
    // The checks in the loop are EXPECTs, which carry on after a failure, so this point is reached
    // and later tests in the same process find TMPDIR as it was, unset included.
    if (temporaryBefore) {
        setenv("TMPDIR", temporaryBefore->c_str(), 1);
    } else {
        unsetenv("TMPDIR");
    }
}

// A frame that loads and then fails leaves none of its results, not even the load's.
TEST(Compose, AFrameThatFailsAfterItsLoadLeavesNothing) {
    Night night;
    // Every sample is 40, so the frame has a proper size and depth and can be loaded, but shows no
    // edge of a disk.
    fixtures::writeGrayTiff(night.folder / "dark.tif", 200, 180, 16,
                            std::vector<std::uint16_t>(200 * 180, 40));
    // The second case passes the check of --limb, being six integers, but 10,10 and 20,20 and
    // 30,30 lie on one straight line, so no circle goes through them and the frame fails only when
    // the circle is worked out.
    const struct {
        std::vector<std::string> arguments;
        std::string why;
    } cases[] = {
        {{(night.folder / "dark.tif").string()}, ": No solar disk found: "},
        {{night.files[0], "--limb", "10,10,20,20,30,30", "--suffix", "-n1-"},
         ": Wrong points (they are too close or quasi aligned)... Circle unavailable."},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), {"--camera-bit", "12"});
        const CommandRun run = compose(night.folder.path(), arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(c.why), std::string::npos) << run.err;
        EXPECT_NE(run.out.find("0 of 1 files composed, 1 failed"), std::string::npos) << run.out;
        // This asks for more than an empty folder: processed itself must be missing. Both cases
        // share one Night, so a folder left by the first would fail the second too.
        EXPECT_FALSE(fs::exists(night.folder / "processed")) << c.why;
    }
}

TEST(Compose, FitsFramesLoadLikeTiffFrames) {
    Night night;
    // The same scene as in Night, so the limb search must arrive at centre 100,90 and radius 60
    // when the samples come from a FITS file.
    const fixtures::SunScene scene{200, 180, 100, 90, 60, 2};
    const auto samples = fixtures::syntheticSun(scene);
    fixtures::FitsFixture fits;
    fits.axes = {200, 180};
    fits.values.assign(samples.begin(), samples.end());
    fixtures::writeFits(night.folder / "c.FITS", fits);
    // The order matters: the file is named before the click that loads it, the limb is searched
    // after the load, and the state is printed after that so that it holds the circle. The name
    // c.FITS tries an upper-case ending as well.
    const std::string script = "set CameraBit 12\ndialog " + (night.folder / "c.FITS").string() +
                               "\nclick ButtonLoadImage\nclick PanelAutoLimb\nstate\n"
                               "dump left " +
                               (night.folder / "fits.png").string() + "\n";
    const ScriptRun fitsRun = runScript(night.folder.path(), script);
    EXPECT_NE(fitsRun.out.find("CircleCenter=100,90\nCircleRadius=60\nCircleDrawn=1\n"),
              std::string::npos)
        << fitsRun.out;
    // Row 90, column 100 is the centre of the disk. The 16-bit sample is scaled to 8 bits and
    // rounded down: 65535 gives 255, and 32768 gives 8355840 / 65535, which is 127. The picture
    // must show that value in all three colours.
    const auto v = static_cast<std::uint8_t>(samples[90 * 200 + 100] * 255u / 65535u);
    EXPECT_EQ(readRgbaPng(night.folder / "fits.png").pixel(100, 90), color32(0, v, v, v));
}

TEST(Compose, AutoLimbWithoutADiskChangesNothing) {
    Night night;
    // 50 * 40 = 2000 samples, all with the value 3, make an image that loads but has no disk in
    // it.
    fixtures::writeGrayTiff(night.folder / "dark.tif", 50, 40, 8,
                            std::vector<std::uint16_t>(2000, 3));
    // PanelAutoLimb is clicked once before an image is loaded and once after. Each click must give
    // its own message, and the state printed at the end must still have no circle.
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

TEST(Compose, RefusesABadValueInOneLineBeforeTouchingAFile) {
    Night night;
    const std::string& frame = night.files[0];
    // A folder whose results have a file in their way.
    const fs::path blocked = night.folder / "blocked";
    fs::create_directory(blocked);
    fs::copy_file(frame, blocked / "a.tif");
    // A plain file takes the name that the results folder needs, so the folder cannot be made.
    // Both a frame given from here and a --watch on this folder must be refused for it.
    fixtures::writeBytes(blocked / "processed", {'x'});
    // Each pair holds a command line and the exact words expected between the command's name and
    // the hint to --help. The numbers try values out of range (-1, 1e7), values that common float
    // parsers accept (nan, inf) and text with something left over (2x). The -1 after --bg also
    // shows that a leading minus does not turn an option's value into another option.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{}, "FILE is required"},
        {{frame, "--camera-bit", "9"}, "--camera-bit: \"9\" is not one of 8, 10, 12, 14, 16"},
        {{frame, "--bg", "abc"}, "--bg: \"abc\" is not a whole number from 0 to 255"},
        {{frame, "--bg", "-1"}, "--bg: \"-1\" is not a whole number from 0 to 255"},
        {{frame, "--limb", "1,2,3"},
         "--limb: \"1,2,3\" is neither auto nor six integers X1,Y1,X2,Y2,X3,Y3"},
        {{frame, "--limb", "1,2,3,4,5,6,7"},
         "--limb: \"1,2,3,4,5,6,7\" is neither auto nor six integers X1,Y1,X2,Y2,X3,Y3"},
        {{frame, "--intensity", "loud"},
         "--intensity: \"loud\" is not one of standard, bright, extreme, none"},
        {{frame, "--palette", "Blue"},
         "--palette: \"Blue\" is not one of Bright, Dark, InvBG, User1, User2, User3"},
        {{frame, "--format"}, "--format: 1 required jpg+png|jpg|png|bmp|tif|fits missing"},
        {{frame, "--jobs", "0"}, "--jobs: \"0\" is not a whole number from 1 to 1024"},
        {{frame, "--feather", "nan"}, "--feather: \"nan\" is not a number from 0 to 500"},
        {{frame, "--feather", "1e7"}, "--feather: \"1e7\" is not a number from 0 to 500"},
        {{frame, "--feather", "-1"}, "--feather: \"-1\" is not a number from 0 to 500"},
        {{frame, "--limb-offset", "inf"},
         "--limb-offset: \"inf\" is not a number from -200 to 200"},
        {{frame, "--limb-offset", "2x"}, "--limb-offset: \"2x\" is not a number from -200 to 200"},
        {{frame, "--suffix", "../x"},
         "--suffix: \"../x\" holds a /: it is put into each result's file name"},
        {{frame, "--suffix", std::string(300, 'x')},
         "--suffix: the results of " + frame +
             " would have names of up to 323 characters, more than the 231 their folder takes "
             "while they are written; a shorter suffix makes them fit"},
        {{frame, "--time", "2024-13-01T10:00"},
         "--time: \"2024-13-01T10:00\" is no date and time YYYY-MM-DDThh:mm[:ss][Z|+hh:mm]"},
        {{frame, "--time", "9999-12-31T23:59Z"},
         "--time: \"9999-12-31T23:59Z\" lies outside the years 1000-2999 for which the Sun's "
         "position is known"},
        // Moved to UTC by the offset, the last hour of 2999 is the first of 3000.
        {{frame, "--time", "2999-12-31T23:30", "--utc-offset", "-1"},
         "--time: \"2999-12-31T23:30\" lies outside the years 1000-2999 for which the Sun's "
         "position is known"},
        {{frame, "--utc-offset", "nan"}, "--utc-offset: \"nan\" is not a number from -14 to 14"},
        {{frame, "--utc-offset", "+-2"}, "--utc-offset: \"+-2\" is not a number from -14 to 14"},
        {{frame, "--utc-offset", "++2"}, "--utc-offset: \"++2\" is not a number from -14 to 14"},
        {{frame, "--utc-offset", "+"}, "--utc-offset: \"+\" is not a number from -14 to 14"},
        {{frame, "--frobnicate"}, "The following argument was not expected: --frobnicate"},
        {{"-dash.tif"},
         "FILE is required; a file named -dash.tif is given as ./-dash.tif or after --"},
        {{frame, (blocked / "a.tif").string()},
         "cannot write results into " + (blocked / "processed").string() +
             ": a file of that name is there"},
        {{"--watch", (night.folder / "nowhere").string()},
         "--watch: " + (night.folder / "nowhere").string() + " is no folder"},
        {{frame, "--watch", night.folder.path().string()},
         "--watch composes the frames of its folder: give no FILE"},
        {{frame, "--idle", "5"}, "--idle ends a --watch, and none is asked"},
        {{"--watch", night.folder.path().string(), "--until", "25:00"},
         "--until: \"25:00\" is no time of day hh:mm"},
        {{"--watch", blocked.string()},
         "cannot write results into " + (blocked / "processed").string() +
             ": a file of that name is there"},
        // No palette strip in the program's folders: every frame would fail at its end.
        {{frame, "--colorize", "target", "--palette", "Dark"},
         "colouring needs the palette strip HalphaPaletteDark.bmp: cannot open file " +
             (night.folder / "HalphaPaletteDark.bmp").string() + ": No such file or directory"},
    };
    for (const auto& [arguments, why] : cases) {
        // The empty output stream shows that the refusal comes before the settings line, which a
        // run that starts prints first.
        const CommandRun run = compose(night.folder.path(), arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, "pyrelume-cli compose: " + why + " (see pyrelume-cli compose --help)\n");
        EXPECT_EQ(run.out, "");
    }
    // Once after the loop is enough: the cases share this folder, and nothing here removes a
    // results folder that one of them had made.
    EXPECT_FALSE(fs::exists(night.folder / "processed"));
    // Asking for help succeeds without a FILE, although a command line with no arguments at all is
    // refused above.
    const CommandRun help = compose(night.folder.path(), {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--camera-bit 8|10|12|14|16"), std::string::npos) << help.out;
}

// A frame's line says when it was taken, where that came from, and how the Sun was turned.
TEST(Compose, TellsEachFramesCaptureTime) {
    Night night;
    // The _3 is a tenth part of a minute: 09:40 and 0.3 minutes is 09:40:18, and taking off the
    // two hours of --utc-offset 2 gives the 07:40:18 UTC expected below.
    const fs::path stamped = night.folder / "2024-08-05-0940_3-Sun.tif";
    fs::copy_file(night.files[0], stamped);
    // The third case looks at the settings line, where +2 must be printed as 2. A time ending in Z
    // is already UTC and is shown unchanged. The last case leaves the time itself open, since it
    // depends on when the Night was written.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{stamped.string(), "--utc-offset", "2"},
         "; 2024-08-05 07:40:18 UTC from the file name, P +"},
        // A sign before the number, as "+2 for CEST" is written.
        {{stamped.string(), "--utc-offset", "+2", "--camera-angle", "+12.5"},
         "; 2024-08-05 07:40:18 UTC from the file name, P +"},
        {{stamped.string(), "--utc-offset", "+2"}, " --utc-offset 2 "},
        {{night.files[0], "--time", "2024-08-05T09:40Z"}, "; 2024-08-05 09:40:00 UTC from --time"},
        {{night.files[0], "--time-from-mtime"}, " UTC from the file's modification time, P "},
    };
    for (const auto& [arguments, told] : cases) {
        const CommandRun run = compose(night.folder.path(), arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find(told), std::string::npos) << run.out;
    }
}

// The window's Seamless tick stands for --composite left out, as its other stored values do.
TEST(Compose, TakesTheStoredSeamlessTickUnlessTheOptionIsGiven) {
    Night night;
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{}, "--composite seamless"},
        {{"--composite", "paste"}, "--composite paste"},
    };
    for (const auto& [options, shown] : cases) {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before compose reads it. It is written afresh for each case.
        std::ofstream(night.folder / "pyrelume.ini") << "[Controls]\nCheckBoxSeamless=1\n";
        // The broken frame is enough, because only the settings line is looked at and it is
        // printed even when the frame fails; the status is therefore not checked.
        std::vector<std::string> arguments = {night.files[2]};
        arguments.insert(arguments.end(), options.begin(), options.end());
        const CommandRun run = compose(night.folder.path(), arguments);
        // The spaces on both sides make the match cover the whole value, so a longer word starting
        // with paste would not pass.
        EXPECT_NE(run.out.find(" " + shown + " "), std::string::npos) << run.out;
    }
}

// A value the window stored stands for an option left out, and is checked as if typed.
TEST(Compose, RefusesABadStoredValueUnlessTheOptionIsGiven) {
    Night night;
    const fs::path settings = night.folder / "pyrelume.ini";
    // CameraBit=abc and RadioGroupSavings=-1 each come twice. Alone they stop the run; with the
    // option typed, the bad stored value no longer matters.
    const struct {
        std::string stored;
        std::vector<std::string> options;
        std::string why;  // "" when the run goes on
    } cases[] = {
        {"CameraBit=abc", {}, "CameraBit=abc, which --camera-bit refuses: \"abc\" is not one of"},
        {"CameraBit=abc", {"--camera-bit", "12"}, ""},
        {"BG=300", {}, "BG=300, which --bg refuses: \"300\" is not a whole number from 0 to 255"},
        {"RadioGroup1=7", {}, "RadioGroup1=7, which --intensity refuses: \"7\" is not one of"},
        {"RadioGroupSavings=-1", {}, "RadioGroupSavings=-1, which --format refuses"},
        {"RadioGroupSavings=-1", {"--format", "png"}, ""},
        {"CheckBoxSeamless=2", {}, "CheckBoxSeamless=2, which --composite refuses"},
    };
    for (const auto& c : cases) {
        std::ofstream(settings) << "[Controls]\n" << c.stored << "\n";
        // With the broken frame a run whose settings are accepted still ends with 1, which sets it
        // apart from the 2 of a refused setting without composing anything.
        std::vector<std::string> arguments = {night.files[2]};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const CommandRun run = compose(night.folder.path(), arguments);
        if (c.why.empty()) {
            EXPECT_EQ(run.status, 1) << c.stored << ": the broken frame fails, nothing else";
        } else {
            EXPECT_EQ(run.status, 2) << c.stored;
            // The message must open with the path of the settings file, so the user knows where
            // the bad value sits. Only its start is compared, as most of the expected texts stop
            // before the list of allowed values.
            EXPECT_TRUE(run.err.starts_with("pyrelume-cli compose: " + settings.string() +
                                            " stores " + c.why))
                << run.err;
        }
    }
}

}  // namespace
}  // namespace pyrelume

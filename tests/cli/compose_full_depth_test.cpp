/*
 * Runs the compose command on small synthetic sun frames and checks its exit status, its messages
 * and the samples of the images it writes, mainly for 16-bit output. Each test builds one or more
 * Frame objects, whose constructor writes the camera file and a palette into a folder of its own.
 * Frame::compose then runs the command with that folder, and Frame::result gives the path of an
 * output in the processed subfolder, which the test reads back. A Frame can be run more than once,
 * so later runs find what earlier ones left there.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>

#include "cli/compose.h"
#include "image/bmp_writer.h"
#include "image/image16_convert.h"
#include "image/image_format.h"
#include "image/source16.h"
#include "script_harness.h"
#include "synthetic_sun.h"

namespace pyrelume {
namespace {

namespace fs = std::filesystem;

// One frame from a 12-bit camera with a disk of radius 70 at (100.4, 95.7) and ordinary seeing,
// prominences rising 40 px, and a palette strip of 256 rows (row r: r, 255 - r, r / 2) beside
// the program.
struct Frame {
    // Has to be declared before file, whose initialiser joins a name to this folder: members are
    // initialised in the order of their declaration.
    fixtures::TempFolder folder;
    fixtures::SunScene scene{210, 190, 100.4, 95.7, 70, 3};
    std::string file = (folder / "a.tif").string();

    // axisRatio is the long axis over the short one. The default 1 gives a flattening of 1 - 1/1 =
    // 0, a round disk; 1.02 gives 1 - 1/1.02, about 0.0196.
    explicit Frame(double axisRatio = 1.0) {
        scene.seeingSigma = 2;
        scene.cameraBits = 12;
        scene.rimLevel = 0.05 * scene.diskLevel;
        scene.prominenceLevel = 0.08 * scene.diskLevel;
        scene.prominenceHeight = 0.6;
        scene.flattening = 1 - 1 / axisRatio;
        scene.ovalAngle = 1.1;
        fixtures::writeGrayTiff(file, scene.width, scene.height, 16, fixtures::syntheticSun(scene));
        Bitmap32 strip(1, 256);
        // Blue rises half as fast as red, so neighbouring rows share it: rows 6 and 7 both hold 3.
        // Red still differs from row to row.
        for (int r = 0; r < 256; ++r) {
            const auto level = static_cast<std::uint8_t>(r);
            strip.setPixel(0, r,
                           color32(255, level, static_cast<std::uint8_t>(255 - r),
                                   static_cast<std::uint8_t>(r / 2)));
        }
        fixtures::writeBytes(folder / "HalphaPaletteBright.bmp", encodeBmp(strip));
    }
    // Works on its own copy of the options, with the frame's path put in front, so a caller can
    // pass the same vector again. Other files named in the options follow this one on the command
    // line.
    CommandRun compose(std::vector<std::string> options) const {
        options.insert(options.begin(), file);
        return runCommand(composeCommand, folder.path(), options);
    }
    fs::path result(const std::string& name) const { return folder / "processed" / name; }

    // The distinct levels of one channel among the pixels 6 to 40 px beyond the limb.
    std::size_t prominenceLevels(const Image16& image, int channel) const {
        // The set keeps each value once, so its size is the number of different levels. Samples
        // widened from 8 bits could give 256 at most.
        std::set<std::uint16_t> levels;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // Distance from the limb, negative inside the disk. Pixel (190, 96) lies 89.6 px
                // from the centre, so d is about 19.6 and it counts; (150, 96) gives about -20.4
                // and does not.
                const double d = std::hypot(x - scene.centreX, y - scene.centreY) - scene.radius;
                if (d >= 6 && d <= 40) {
                    levels.insert(image.sample(x, y, channel));
                }
            }
        }
        return levels.size();
    }
};

TEST(ComposeFullDepth, RefusesWhatCannotGoTogetherBeforeTouchingAFile) {
    // Each entry needs at least two strings, since the failure message prints options[1]. Tif is
    // refused here on its own but accepted with --depth 16 in the tests below.
    const std::vector<std::vector<std::string>> cases = {
        {"--feather", "-1"},
        {"--depth", "12"},
        {"--composite", "x"},
        {"--depth", "16", "--format", "jpg"},
        {"--depth", "16", "--format", "bmp"},
        {"--format", "tif"},
        {"--round-disk", "--limb", "40,90,100,30,160,90"},
        {"--limb-offset", "ten"},
    };
    for (const auto& options : cases) {
        // A new frame for each case, so that a processed folder made by one case cannot fail the
        // next.
        Frame frame;
        const CommandRun run = frame.compose(options);
        EXPECT_EQ(run.status, 2) << options[0] << " " << options[1];
        EXPECT_TRUE(run.err.starts_with("pyrelume-cli compose: ")) << run.err;
        // Exactly one line end means the refusal is a single line, with no second error after it.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_FALSE(fs::exists(frame.folder / "processed")) << options[0];
    }
}

TEST(ComposeFullDepth, WritesSixteenBitTiffsWhoseProminencesKeepTheirLevels) {
    Frame frame;
    const CommandRun run = frame.compose({"--depth", "16", "--format", "tif", "--composite",
                                          "seamless", "--colorize", "target", "--suffix", "-"});
    // Stops the test on failure, as the decoding below needs the files this run writes.
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const Image16 composite = decodeSource16(frame.result("BlendedVersion-a.tif").string());
    const Image16 colour = decodeSource16(frame.result("Colorization-a.tif").string());
    EXPECT_EQ(composite.sourceBits(), 16);
    EXPECT_EQ(colour.channels(), 3);
    // More than 1000 levels is out of reach of 8-bit samples, but not of the 4096 a 12-bit camera
    // can tell apart.
    EXPECT_GT(frame.prominenceLevels(composite, 0), 1000u);

    // Red has 256 values in the palette strip, so picking whole rows could not pass this; levels
    // between the rows have to survive.
    EXPECT_GT(frame.prominenceLevels(colour, 0), 1000u);
    EXPECT_TRUE(fs::exists(frame.result("Image-8BitHigh-a.tif"))) << "the load's own result";
}

// Asked for a format only full-depth results are otherwise written in, a run writes every
// result in it: the load's own result too, with the 8-bit samples of its PNG. A resumed run
// finds the results it would write.
TEST(ComposeFullDepth, EveryResultComesInTheFormatAsked) {
    for (const auto& [format, extension] : {std::pair{"tif", ".tif"}, {"fits", ".fits"}}) {
        SCOPED_TRACE(format);
        Frame frame;
        // This 8-bit run leaves the PNG that the load's result is compared with below. It also
        // fills the folder with results of another format and suffix, which the next run must not
        // take for its own.
        ASSERT_EQ(frame.compose({"--format", "png", "--suffix", "-8-"}).status, 0);
        // With --skip-existing the first run still has to write, as no result with this suffix
        // exists yet; the repeat at the end of the loop has to skip.
        const std::vector<std::string> options = {"--depth",  "16",         "--format",
                                                  format,     "--colorize", "both",
                                                  "--suffix", "-",          "--skip-existing"};
        const CommandRun run = frame.compose(options);
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        for (const char* name :
             {"Image-8BitHigh", "BlendedVersion", "SColorization", "Colorization"}) {
            EXPECT_TRUE(fs::exists(frame.result(name + std::string("-a") + extension))) << name;
        }
        // Looks for strays: a file is allowed if it is a dot file, came from the 8-bit run, or has
        // the extension asked for. A PNG from the full-depth run would fail here.
        for (const fs::directory_entry& entry :
             fs::directory_iterator(frame.folder / "processed")) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name.starts_with(".") || name.find("-8-") != std::string::npos ||
                        name.ends_with(extension))
                << name;
        }
        const Image16 source =
            decodeSource16(frame.result(std::string("Image-8BitHigh-a") + extension).string());
        EXPECT_EQ(source.sourceBits(), 8);
        EXPECT_EQ(source.channels(), 1);
        // The load's result stays an 8-bit picture in a deeper container, so it must equal the PNG
        // widened sample by sample to one 16-bit channel.
        EXPECT_EQ(source, widenTo16Bits(readRgbaPng(frame.result("Image-8BitHigh-8-a.png")), 1));
        EXPECT_NE(frame.compose(options).out.find("skipped, its results are up to date"),
                  std::string::npos);
    }
}

// A monochrome frame saved as RGB, three equal channels, makes the gray full-depth results a
// gray file makes, sample for sample; a frame in colour keeps its colour.
TEST(ComposeFullDepth, AGrayFrameSavedAsRgbMakesGrayResults) {
    Frame frame;
    const Image16 gray = decodeSource16(frame.file);
    Image16 equal(gray.width(), gray.height(), 3);
    // Copied before any sample is set, just to get the same size and three channels; the loop
    // fills both images.
    Image16 coloured = equal;
    for (int y = 0; y < gray.height(); ++y) {
        for (int x = 0; x < gray.width(); ++x) {
            const std::uint16_t v = gray.sample(x, y);
            // Samples are interleaved, so pixel x starts at 3 * x. For v = 3000 the equal image
            // gets 3000, 3000, 3000 and the coloured one 1500, 3000, 3000.
            std::fill_n(equal.row(y) + 3 * x, 3, v);
            coloured.row(y)[3 * x] = static_cast<std::uint16_t>(v / 2);
            std::fill_n(coloured.row(y) + 3 * x + 1, 2, v);
        }
    }
    const ImageFormatEntry& tiff = imageFormatEntry(ImageFormat::Tiff);
    tiff.writeFullDepth(frame.folder / "equal.tif", equal, {});
    tiff.writeFullDepth(frame.folder / "coloured.tif", coloured, {});
    const std::vector<std::string> options = {"--depth", "16", "--format", "tif", "--suffix", "-"};
    for (const char* file : {"equal.tif", "coloured.tif"}) {
        std::vector<std::string> arguments = options;
        // compose() puts a.tif in front, so each run composes it too; that is where the reference
        // result "a" comes from.
        arguments.push_back((frame.folder / file).string());
        ASSERT_EQ(frame.compose(arguments).status, 0) << file;
    }
    const auto composite = [&](const std::string& stem) {
        return decodeSource16(frame.result("BlendedVersion-" + stem + ".tif").string());
    };
    // Compares whole images, so a result with three equal channels would not pass for the
    // one-channel gray one.
    EXPECT_EQ(composite("equal"), composite("a"));
    EXPECT_EQ(composite("coloured").channels(), 3);
}

// Where both depths say the same thing, they agree: the 16-bit composite reduced to 8 bits is
// the 8-bit one to within the 8-bit view's rounding (it drops the bits below the top byte
// before the gain of 4 of the prominences).
TEST(ComposeFullDepth, ReducedTo8BitsTheSixteenBitPasteIsTheEightBitOne) {
    Frame frame;
    // Shared by both runs, which then differ in depth and suffix alone.
    const std::vector<std::string> common = {"--format", "png", "--no-denoise", "--colorize",
                                             "target"};
    auto eight = common;
    eight.insert(eight.end(), {"--suffix", "-8-"});
    auto sixteen = common;
    sixteen.insert(sixteen.end(), {"--depth", "16", "--suffix", "-16-"});
    ASSERT_EQ(frame.compose(eight).status, 0);
    ASSERT_EQ(frame.compose(sixteen).status, 0);
    for (const char* name : {"BlendedVersion", "Colorization"}) {
        const Bitmap32 small = readRgbaPng(frame.result(std::string(name) + "-8-a.png"));
        const Image16 deep = decodeSource16(frame.result(std::string(name) + "-16-a.png").string());
        ASSERT_EQ(deep.width(), small.width());
        int worst = 0;
        for (int y = 0; y < deep.height(); ++y) {
            for (int x = 0; x < deep.width(); ++x) {
                // The last channel is the single one of a gray result and blue in a colour one, so
                // one comparison with the bitmap's blue serves both.
                const int reduced = reduceTo8Bits(deep.sample(x, y, deep.channels() - 1));
                worst = std::max(worst, std::abs(reduced - blueOf(small.pixel(x, y))));
            }
        }
        // A dropped low byte is worth up to 255/256 of an 8-bit level; times the gain of 4 that is
        // about 3.98, hence a bound of 4.
        EXPECT_LE(worst, 4) << name;
    }
}

TEST(ComposeFullDepth, WarnsOfAnOvalDiskAndRoundsIt) {
    Frame round;
    const CommandRun roundRun = round.compose({});
    EXPECT_EQ(roundRun.status, 0) << roundRun.err;
    EXPECT_EQ(roundRun.err.find("warning:"), std::string::npos) << roundRun.err;
    EXPECT_NE(roundRun.out.find("; limb RMS "), std::string::npos) << roundRun.out;

    Frame oval(1.02);
    const CommandRun ovalRun = oval.compose({});
    EXPECT_TRUE(ovalRun.err.starts_with("warning: " + oval.file + ": the disk is ")) << ovalRun.err;
    // The text ends at "1.0" so that the measured ratio may differ from 1.02 in its second
    // decimal.
    EXPECT_NE(ovalRun.err.find(" % oval (axes 1.0"), std::string::npos) << ovalRun.err;
    const CommandRun rounded = oval.compose({"--round-disk", "--composite", "seamless"});
    EXPECT_EQ(rounded.status, 0) << rounded.err;
    EXPECT_EQ(rounded.err.find("warning:"), std::string::npos) << rounded.err;
    const std::size_t at = rounded.out.find("limb RMS ");
    ASSERT_NE(at, std::string::npos) << rounded.out;
    // "limb RMS " is 9 characters long, so the number starts at at + 9; std::stod stops at the
    // first character that does not belong to it.
    EXPECT_LT(std::stod(rounded.out.substr(at + 9)), 1.0) << rounded.out;
    EXPECT_NE(rounded.out.find("axes 1.00"), std::string::npos) << rounded.out;
}

}  // namespace
}  // namespace pyrelume

/*
 * Checks the script language itself: how commands are read, what they print, how bad lines end a
 * run and how queued answers are used. Most tests run a SessionRunner in-process through runScript
 * and compare its output, error text and status exactly; the last one starts the built program
 * instead. One test also rebuilds a load's images by calling the image functions directly and
 * compares them pixel by pixel with the dumps.
 */
#include "cli/session_runner.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "fixture_files.h"
#include "intake/denoise.h"
#include "intake/recombine.h"
#include "intake/split.h"
#include "script_harness.h"
#include "shell/view_math.h"
#include "synthetic_sun.h"
#include "test_images.h"

namespace pyrelume {
namespace {

using fixtures::TempFolder;

TEST(SessionScript, PrintsControlsByTheirKind) {
    TempFolder home;
    // The raw string hands its backslashes to the script unchanged. Comment and blank lines print
    // nothing, echo joins its words with single spaces, and a quoted value is stored without its
    // escapes and printed with them again. Line breaks in a caption are printed as \n, so each
    // control stays on one line.
    const ScriptRun run = runScript(home.path(), R"(# a comment

print CameraBit
print ButtonLoadImage
print StartClick
print RadioGroup1
print CheckBoxGaussian
print PanelShowDynamic
print CopyUndo
print ImageHigh
caption
set EditSuffix "a \"quoted\" \\ text"
print EditSuffix
echo  two   words
)");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "CameraBit: text=\"14\" enabled=1\n"
              "ButtonLoadImage: caption=\"Load Image\" enabled=1\n"
              "StartClick: caption=\"Start!\" enabled=0\n"
              "RadioGroup1: index=1 enabled=1\n"
              "CheckBoxGaussian: checked=1 enabled=1\n"
              "PanelShowDynamic: caption=\"Real Camera Dynamic\" enabled=1\n"
              "CopyUndo: caption=\"Undo  All.\\n\\nIf Stretch,\\nonly \\npartial ...\" enabled=1\n"
              "ImageHigh: width=0 height=0\n"
              "caption: \"Pyrelume V1.41\"\n"
              "EditSuffix: text=\"a \\\"quoted\\\" \\\\ text\" enabled=1\n"
              "echo: two words\n");
}

TEST(SessionScript, LinesItCannotReadEndTheRunWithStatusTwo) {
    TempFolder home;
    // Errors go to standard error with a line number counted from 1. RadioGroup1 takes 3 at most,
    // and a script's 4 is an error, whereas an index too large in the settings file is brought
    // into range.
    const std::pair<const char*, const char*> cases[] = {
        {"print CameraBit\nfrobnicate\nprint BG\n", "script: line 2: unknown command frobnicate\n"},
        {"click NoSuchButton\n", "script: line 1: unknown control NoSuchButton\n"},
        {"set RadioGroup1 4\n", "script: line 1: item index 4 out of range for RadioGroup1\n"},
        {"set CheckBoxGaussian yes\n", "script: line 1: a check box takes 0 or 1, not yes\n"},
        {"set ButtonLoadImage 1\n", "script: line 1: ButtonLoadImage has no value to set\n"},
        {"answer maybe\n", "script: line 1: answer takes yes, no or cancel, not maybe\n"},
        {"dump nowhere /tmp/x.png\n", "script: line 1: unknown image nowhere\n"},
        {"echo \"open\n", "script: line 1: unterminated quote\n"},
        {"print\n", "script: line 1: print takes 1 argument(s)\n"},
    };
    for (const auto& [script, error] : cases) {
        const ScriptRun run = runScript(home.path(), script);
        EXPECT_EQ(run.status, 2) << script;
        EXPECT_EQ(run.err, error) << script;
    }
    // Output from the lines before the bad one is kept.
    EXPECT_EQ(runScript(home.path(), "print BG\nbogus\n").out, "BG: text=\"5\" enabled=1\n");
}

TEST(SessionScript, LoadsDumpsAndRestarts) {
    TempFolder home;
    const auto source = home / "sun.tif";
    // The first three samples share the high byte 0x12, which shows how 16-bit values are brought
    // down to 8 bits; see the expected values below.
    fixtures::writeGrayTiff(source, 2, 2, 16, {0x1234, 0x12FF, 0x1211, 0xFFFF});
    // The second load click and the change to BG reach controls that the load has disabled. Each
    // is reported as "disabled:", as an unfilled image is as "empty:", and the run goes on to end
    // with status 0. After StartClick the image is 0 by 0 again.
    const ScriptRun run = runScript(home.path(),
                                    "set CameraBit 16\nset RadioGroup1 3\n"
                                    "dialog \"" +
                                        source.string() +
                                        "\"\n"
                                        "click ButtonLoadImage\n"
                                        "click ButtonLoadImage\n"
                                        "set BG 7\n"
                                        "dump left " +
                                        (home / "left.png").string() +
                                        "\n"
                                        "dump LowLayerBitmapBKPOrig " +
                                        (home / "x.png").string() +
                                        "\n"
                                        "print ImageLow\nstate\n"
                                        "click StartClick\nprint StartClick\nprint ImageLow\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("message: Dynamic is 16 bit ... No corrections !\n"
                           "disabled: ButtonLoadImage\n"
                           "disabled: BG\n"
                           "empty: LowLayerBitmapBKPOrig\n"
                           "ImageLow: width=2 height=2\n"
                           "ClickCount=0\nClickPoints=\nCircleCenter=0,0\nCircleRadius=0\n"
                           "CircleDrawn=0\nKmPix=0.000000\nWindowSurface=0\nFlagLeft=1\n"
                           "FlagRight=0\nFlagStretch=0\nBGVal=0\nSFX=-\nLoadedImagePath=" +
                           source.string() +
                           "\nrestart\n"
                           "StartClick: caption=\"Start!\" enabled=0\n"
                           "ImageLow: width=0 height=0\n"),
              std::string::npos)
        << run.out;

    Bitmap32 expected(2, 2);
    // These match dividing by 257 and dropping the remainder. 0x12FF is 4863, giving 18.9 and so
    // 18; 0x1211 is 4625, giving 17.99 and so 17, although its high byte is 18. 0xFFFF gives
    // exactly 255.
    const std::uint8_t values[] = {18, 18, 17, 255};
    for (int i = 0; i < 4; ++i) {
        expected.pixels()[i] = color32(0, values[i], values[i], values[i]);
    }
    EXPECT_EQ(readRgbaPng(home / "left.png"), expected);
}

TEST(SessionScript, DumpsEveryImageOfALoadExactly) {
    TempFolder home;
    const auto source = home / "sun.png";
    fixtures::SunScene scene{40, 30, 20, 15, 12, 3};
    const auto samples = fixtures::syntheticSun(scene);
    fixtures::writeGrayPng(source, scene.width, scene.height, 16, samples);
    std::string script = "set CameraBit 12\nset RadioGroup1 0\nset BG 3\ndialog " +
                         source.string() + "\nclick ButtonLoadImage\n";
    // The order matters: entry i here is compared with entry i of `expected` below, so both lists
    // must change together.
    const char* const images[] = {"left",
                                  "right",
                                  "HighLayerBitmap",
                                  "LowLayerBitmap",
                                  "HighLayerBitmapBKP",
                                  "HighLayerBitmapBKPOrig",
                                  "LowLayerBitmapBKP",
                                  "LowLayerBitmapBKPOrig",
                                  "background"};
    for (const char* image : images) {
        script += "dump " + std::string(image) + " " + (home / image).string() + ".png\n";
    }
    // Must succeed before going on, because the comparisons read the files that this run dumps.
    ASSERT_EQ(runScript(home.path(), script).status, 0);

    Bitmap32 decoded(scene.width, scene.height);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // Keeps only the high byte, so 0x1234 becomes 0x12, or 18. The split starts from these
        // 8-bit pixels.
        const auto high = static_cast<std::uint8_t>(samples[i] >> 8);
        decoded.pixels()[i] = color32(255, high, high, high);
    }
    const Layers layers = splitLayers(decoded, 12);
    // recombineLayers and applyGaussianFilter change the bitmap they are given. Each step
    // therefore works on a copy, which leaves the plain low layer, the recombined one and the
    // filtered one all available for comparison. The values 12, Standard and 3 go with the
    // script's CameraBit 12, RadioGroup1 0 and BG 3.
    Bitmap32 recombined = layers.low;
    recombineLayers(layers.high, recombined, Intensity::Standard, 3);
    Bitmap32 denoised = recombined;
    applyGaussianFilter(denoised);
    const Bitmap32 background = backgroundGradient(1525, 904);  // drawn when first dumped
    // LowLayerBitmap is still the plain split and LowLayerBitmapBKP the result before filtering,
    // while "right" and LowLayerBitmapBKPOrig hold the filtered picture.
    const Bitmap32* expected[] = {&layers.high, &denoised,    &layers.high,
                                  &layers.low,  &layers.high, &layers.high,
                                  &recombined,  &denoised,    &background};
    for (std::size_t i = 0; i < std::size(images); ++i) {
        EXPECT_TRUE(fixtures::sameImage(readRgbaPng(home / (std::string(images[i]) + ".png")),
                                        *expected[i]))
            << images[i];
    }
}

TEST(SessionScript, QueuedAnswersAreUsedInOrderAndUnqueuedDialogsCancel) {
    TempFolder home;
    // The empty name is used by the first click and counts as no selection. The second click finds
    // nothing queued and cancels, with the same message that the queued cancel gives to the third.
    const ScriptRun run = runScript(home.path(),
                                    "dialog \"\"\nclick ButtonLoadImage\nclick ButtonLoadImage\n"
                                    "dialog cancel\nclick ButtonLoadImage\n");
    EXPECT_EQ(run.out, "message: No selection!\nmessage: Aborted ... \nmessage: Aborted ... \n");
}

// An answer answers a dialog or box that comes after it: those left queued when the script
// ends are named on standard error, each with its line as written, and change neither the
// output nor the exit status.
TEST(SessionScript, AnswersLeftQueuedAtTheEndAreNamedOnStandardError) {
    TempFolder home;
    // Uses up its own answer, so whatever is reported as left over comes from the lines added
    // around it.
    const std::string used = "dialog \"\"\nclick ButtonLoadImage\n";
    const std::pair<std::string, std::string> cases[] = {
        {used, ""},
        {"answer cancel\n" + used,
         "pyrelume-cli script: 1 queued answer was never used (answer cancel, line 1)\n"},
        {used + "answer yes\n# a comment\n  dialog \"/a b.tif\"  \nanswer no\n",
         "pyrelume-cli script: 3 queued answers were never used (answer yes, line 3; "
         "dialog \"/a b.tif\", line 5; answer no, line 6)\n"},
        {"dialog cancel\ndialog \"\"\nclick ButtonLoadImage\n",
         "pyrelume-cli script: 1 queued answer was never used (dialog \"\", line 2)\n"},
    };
    const std::string out = runScript(home.path(), used).out;
    for (const auto& [script, err] : cases) {
        const ScriptRun run = runScript(home.path(), script);
        EXPECT_EQ(run.status, 0) << script;
        EXPECT_EQ(run.err, err) << script;
        // Only the last case hands its dialog a cancel; the others must print just what `used`
        // prints alone.
        EXPECT_EQ(run.out, script.starts_with("dialog cancel") ? "message: Aborted ... \n" : out)
            << script;
    }
}

TEST(SessionScript, CommandLineProgramRunsAScriptFile) {
    TempFolder home;
    const auto script = home / "session.txt";
    // The temporary stream closes with this statement, so the program finds the complete script.
    std::ofstream(script) << "print BG\nbogus\n";
    // Standard error goes to a file because popen passes on standard output alone.
    const std::string command = std::string(PYRELUME_BIN_DIR) + "/pyrelume-cli --home " +
                                home.path().string() + " script " + script.string() + " 2>" +
                                (home / "err.txt").string();
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[256] = {};
    // Reads until the program closes its output or the buffer is full; the one expected line is
    // far shorter than 255 bytes.
    const std::size_t read = std::fread(buffer, 1, sizeof buffer - 1, pipe);
    const int status = pclose(pipe);
    EXPECT_EQ(std::string(buffer, read), "BG: text=\"5\" enabled=1\n");
    // pclose returns a wait status, from which the exit code has to be extracted.
    EXPECT_EQ(WEXITSTATUS(status), 2);
    std::ifstream err(home / "err.txt");
    std::string line;
    std::getline(err, line);
    EXPECT_EQ(line, "script: line 2: unknown command bogus");
}

}  // namespace
}  // namespace pyrelume

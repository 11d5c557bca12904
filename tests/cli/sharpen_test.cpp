/*
 * Runs the sharpen command, and the sharpening inside compose and a window script, on small
 * synthetic frames, then checks the exit status, the printed lines and the pictures written. Each
 * test builds its own Frames, so no test depends on files another one left. Where a sharpen result
 * is checked sample by sample, the expected picture comes from calling sharpenImage on the decoded
 * source with settings built by settingsOf, so the command and the library have to agree exactly.
 * Inside a test the order of runs matters, because later runs overwrite or skip what earlier ones
 * put in the processed folder.
 */
#include <gtest/gtest.h>

#include "cli/compose.h"
#include "cli/sharpen_command.h"
#include "fixture_files.h"
#include "image/source16.h"
#include "script_harness.h"
#include "sharpen/sharpen_text.h"
#include "synthetic_sun.h"

namespace pyrelume {
namespace {

namespace fs = std::filesystem;

CommandRun sharpen(const std::vector<std::string>& arguments) {
    return runCommand(sharpenCommand, fs::path(), arguments);
}

// A small stacked frame with a limb, prominences and seeing, 16-bit and 8-bit.
struct Frames {
    // Has to stay the first member: members are initialised in declaration order, and deep and
    // shallow build their paths from it.
    fixtures::TempFolder folder;
    fixtures::SunScene scene = fixtures::smallStackedFrame(64, 56, 30.5, 27.2, 20);
    std::string deep = (folder / "deep.tif").string();
    std::string shallow = (folder / "shallow.png").string();

    Frames() {
        const std::vector<std::uint16_t> samples = fixtures::syntheticSun(scene);
        fixtures::writeGrayTiff(deep, scene.width, scene.height, 16, samples);
        std::vector<std::uint16_t> bytes(samples.size());
        // Keeps the high byte of each sample, so 0xABCD becomes 0xAB. The values stay in 16-bit
        // elements because the PNG writer is handed the same vector type as the TIFF writer, with
        // the depth given separately.
        std::transform(samples.begin(), samples.end(), bytes.begin(),
                       [](std::uint16_t v) { return static_cast<std::uint16_t>(v >> 8); });
        fixtures::writeGrayPng(shallow, scene.width, scene.height, 8, bytes);
    }
};

// Builds the expected settings from the same spellings the tests pass on the command line.
// "1.5:12" fixes the count at 12, while "1.5" leaves it to be chosen. The masks keep the order in
// which they are listed.
SharpenSettings settingsOf(const std::string& lucyRichardson,
                           const std::vector<std::string>& masks) {
    SharpenSettings settings;
    settings.lucyRichardson = parseLucyRichardson(lucyRichardson);
    for (const std::string& mask : masks) {
        settings.unsharpMasks.push_back(parseUnsharpMask(mask));
    }
    return settings;
}

// Each result holds the sharpened samples at the source's depth, in the kind of file asked
// for; a missing file is named and the others are still written.
TEST(SharpenCommand, WritesEachFrameAtItsDepthBesideItAndNamesTheOnesItCannotRead) {
    Frames frames;
    const std::string missing = (frames.folder / "missing.fits").string();
    for (const auto& [format, extension] : {std::pair{"tif", ".tif"}, {"png", ".png"}}) {
        // The unreadable file stands between the two good ones, so a run that stopped at the first
        // failure would leave the PNG without a result.
        const CommandRun run =
            sharpen({frames.deep, missing, frames.shallow, "--lr", "1.5:12", "--unsharp", "1:0.5",
                     "--unsharp", "3:0.3:0.1", "--format", format, "--jobs", "2"});
        // Status 1 means that some file failed while the run went on; arguments refused up front
        // give 2, as the test of bad values shows.
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.err.starts_with("pyrelume-cli sharpen: [2/3] " + missing + ": "))
            << run.err;
        EXPECT_NE(run.out.find("2 of 3 files sharpened\n"), std::string::npos) << run.out;
        const SharpenSettings settings = settingsOf("1.5:12", {"1:0.5", "3:0.3:0.1"});
        for (const std::string& source : {frames.deep, frames.shallow}) {
            // The extension follows --format and not the source: with "tif", shallow.png becomes
            // processed/Sharpened-shallow.tif. The two rounds therefore write different names and
            // neither overwrites the other.
            const fs::path result = frames.folder / "processed" /
                                    ("Sharpened-" + fs::path(source).stem().string() + extension);
            ASSERT_TRUE(fs::exists(result)) << result;
            const Image16 written = decodeSource16(result.string());
            const Image16 original = decodeSource16(source);
            EXPECT_EQ(written.sourceBits(), original.sourceBits()) << result;
            Image16 expected = sharpenImage(original, settings, 1).image;
            if (expected.sourceBits() == 8) {
                // An 8-bit result keeps each sample's nearest 8-bit level.
                for (std::uint16_t& sample : expected.samples()) {
                    // Rounds to the nearest of 256 levels and spreads it back over 16 bits, the
                    // scale on which the decoded result is compared. For 1000, (255000 + 32767) /
                    // 65535 gives 4, and 4 * 257 is 1028. The division must come before the
                    // multiplication by 257, since its truncation is what picks the level.
                    sample = static_cast<std::uint16_t>((sample * 255u + 32767u) / 65535u * 257u);
                }
            }
            EXPECT_EQ(written.samples().size(), expected.samples().size());
            EXPECT_TRUE(std::equal(written.samples().begin(), written.samples().end(),
                                   expected.samples().begin()))
                << result;
            // Without this, the comparison above would also pass if sharpening changed nothing in
            // the command and the library alike.
            EXPECT_NE(written, original);
        }
    }
}

// A sigma alone lets the deconvolution choose its count, which the frame's line of sharpen
// and of compose shows; with a count given the line stays as it was.
TEST(SharpenCommand, ShowsTheCountItChoseOnTheFramesLine) {
    Frames frames;
    const std::string line = "1/1 " + (frames.folder / "processed" / "Sharpened-deep.tif").string();
    const CommandRun given = sharpen({frames.deep, "--lr", "1.5:12"});
    ASSERT_EQ(given.status, 0) << given.err;
    // The newline straight after the path is the point of the check: it proves that no count is
    // added when one was given.
    EXPECT_NE(given.out.find(line + "\n"), std::string::npos) << given.out;
    // Writes to the same path as the run before, so the file decoded further down holds the result
    // with the chosen count.
    const CommandRun chosen = sharpen({frames.deep, "--lr", "1.5"});
    ASSERT_EQ(chosen.status, 0) << chosen.err;
    const SharpenedImage expected =
        sharpenImage(decodeSource16(frames.deep), settingsOf("1.5", {}), 1);
    ASSERT_EQ(expected.chosenIterations.size(), 1u);
    EXPECT_NE(
        chosen.out.find(line + " (" + describeChosenIterations(expected.chosenIterations) + ")\n"),
        std::string::npos)
        << chosen.out;
    EXPECT_EQ(decodeSource16((frames.folder / "processed" / "Sharpened-deep.tif").string()),
              expected.image);
    const CommandRun composed =
        runCommand(composeCommand, frames.folder.path(),
                   {frames.deep, "--camera-bit", "12", "--format", "png", "--lr", "1.5"});
    ASSERT_EQ(composed.status, 0) << composed.err;
    // Here the count closes a longer parenthesis, hence "; " before it where sharpen has " (". It
    // must equal the count found from the decoded file, so compose has to reach the same choice as
    // sharpen.
    EXPECT_NE(composed.out.find("; " + describeChosenIterations(expected.chosenIterations) + ")\n"),
              std::string::npos)
        << composed.out;
}

// A result written by a run of the same settings after its frame last changed is left alone;
// other settings, or a frame changed since, sharpen it again.
TEST(SharpenCommand, SkipsAResultOfTheSameSettings) {
    Frames frames;
    const fs::path result = frames.folder / "processed" / "Sharpened-deep.tif";
    const std::vector<std::string> same = {frames.deep, "--lr", "1.5:4", "--skip-existing"};
    // Nothing exists yet, so this run sharpens in spite of --skip-existing and leaves the result
    // that the next run finds.
    ASSERT_EQ(sharpen(same).status, 0);
    const CommandRun again = sharpen(same);
    EXPECT_NE(again.out.find("[1/1] " + frames.deep + ": skipped, its result is up to date"),
              std::string::npos)
        << again.out;
    // Only the count differs, 5 instead of 4. The picture is compared as well, because a missing
    // "skipped" alone would not prove that the file was rewritten.
    const CommandRun other = sharpen({frames.deep, "--lr", "1.5:5", "--skip-existing"});
    EXPECT_EQ(other.out.find("skipped"), std::string::npos) << other.out;
    EXPECT_EQ(decodeSource16(result.string()),
              sharpenImage(decodeSource16(frames.deep), settingsOf("1.5:5", {}), 1).image);
    // Dates the frame one second after its result, which needs no sleep and leaves its contents
    // alone. The settings match the last run, so only the time can cause the new sharpening.
    fs::last_write_time(frames.deep, fs::last_write_time(result) + std::chrono::seconds(1));
    EXPECT_EQ(sharpen({frames.deep, "--lr", "1.5:5", "--skip-existing"}).out.find("skipped"),
              std::string::npos);
}

TEST(SharpenCommand, RefusesABadValueInOneLineBeforeTouchingAFile) {
    Frames frames;
    const std::string& frame = frames.deep;
    // A folder whose results have a file in their way, as a read-only one would refuse them.
    const fs::path blocked = frames.folder / "blocked";
    fs::create_directory(blocked);
    // A real picture, so that the file in the way is the only reason to refuse it.
    fs::copy_file(frame, blocked / "a.tif");
    fixtures::writeBytes(blocked / "processed", {'x'});
    // Pairs the arguments with the exact reason expected. Numbers are tried just outside their
    // limits, such as 0 and 501 for 1 to 500, and the message quotes only the faulty part: "2:501"
    // is reported as "501". In the last case the first frame could be written and only the second
    // is blocked, yet the whole run must be refused.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--lr", "2"}, "FILE is required"},
        {{frame}, "nothing to do: give --lr, --unsharp or both"},
        {{frame, "--lr", "0"}, "--lr: sigma must be more than 0 and at most 20, not \"0\""},
        {{frame, "--lr", "20.5"}, "--lr: sigma must be more than 0 and at most 20, not \"20.5\""},
        {{frame, "--lr", "2:0"},
         "--lr: iterations must be a whole number from 1 to 500, not \"0\""},
        {{frame, "--lr", "2:501"},
         "--lr: iterations must be a whole number from 1 to 500, not \"501\""},
        {{frame, "--unsharp", "2"}, "--unsharp: expected SIGMA:AMOUNT[:THRESHOLD], not \"2\""},
        {{frame, "--unsharp", "1:1", "--unsharp", "2:-0.5"},
         "--unsharp: amount must be 0 or more, not \"-0.5\""},
        {{frame, "--unsharp", "-1:1"},
         "--unsharp: sigma must be more than 0 and at most 20, not \"-1\""},
        {{frame, "--lr", "2", "--format", "jpg"}, "--format: \"jpg\" is not one of tif, png"},
        {{frame, "--lr", "2", "--jobs", "0"}, "--jobs: \"0\" is not a whole number from 1 to 1024"},
        {{frame, frame, "--lr", "2"},
         frame + " and " + frame +
             " would write results of the same names; sharpen them in separate runs"},
        {{frame, (blocked / "a.tif").string(), "--lr", "2"},
         "cannot write results into " + (blocked / "processed").string() +
             ": a file of that name is there"},
    };
    for (const auto& [arguments, why] : cases) {
        const CommandRun run = sharpen(arguments);
        EXPECT_EQ(run.status, 2);
        // Compares the entire error output, so a second message or an extra line fails too.
        EXPECT_EQ(run.err, "pyrelume-cli sharpen: " + why + " (see pyrelume-cli sharpen --help)\n");
        EXPECT_EQ(run.out, "");
    }
    // Checked after all the cases, so it fails if even one of them created the results folder
    // beside the good frame.
    EXPECT_FALSE(fs::exists(frames.folder / "processed"));
}

// compose sharpens before the split exactly as the window does with the same settings, and
// --no-sharpen does not.
TEST(SharpenCommand, ComposeAndScriptsSharpenAsTheWindowDoes) {
    Frames frames;
    const fs::path processed = frames.folder / "processed";
    const std::vector<std::string> common = {frames.deep, "--camera-bit", "12",
                                             "--format",  "png",          "--no-blend"};
    // Takes the options by value and puts the common arguments in front, so each run gets its own
    // list and common stays unchanged.
    auto withOptions = [&](std::vector<std::string> options) {
        options.insert(options.begin(), common.begin(), common.end());
        return options;
    };
    // The three runs write into one folder, and their different suffixes keep the pictures apart.
    const CommandRun plain = runCommand(composeCommand, frames.folder.path(),
                                        withOptions({"--no-sharpen", "--suffix", "plain"}));
    ASSERT_EQ(plain.status, 0) << plain.err;
    const CommandRun composed =
        runCommand(composeCommand, frames.folder.path(),
                   withOptions({"--lr", "1.5:12", "--unsharp", "1:0.5", "--unsharp", "2:0.1:0.5",
                                "--suffix", "sharp"}));
    ASSERT_EQ(composed.status, 0) << composed.err;
    EXPECT_NE(composed.out.find("--lr 1.5:12 --unsharp 1:0.5 --unsharp 2:0.1:0.5"),
              std::string::npos)
        << composed.out;
    // The masks share one field, separated by a semicolon, where the command line repeats
    // --unsharp. The settings and the file come before the click that loads it.
    const ScriptRun script =
        runScript(frames.folder.path(),
                  "set CameraBit 12\nset CheckBoxSharpen 1\n"
                  "set EditSharpenLR 1.5:12\n"
                  "set EditSharpenUnsharp 1:0.5;2:0.1:0.5\n"
                  "set RadioGroupSavings 2\nset EditSuffix windowdeep\ndialog " +
                      frames.deep + "\nclick ButtonLoadImage\n");
    ASSERT_EQ(script.status, 0) << script.err;

    const Bitmap32 sharpened = readRgbaPng(processed / "Image-8BitHighsharpdeep.png");
    // compose adds the frame's stem after its suffix, "sharp" + "deep", while the window's suffix
    // is used as it stands, which is why the script spells out "windowdeep".
    EXPECT_EQ(sharpened, readRgbaPng(processed / "Image-8BitHighwindowdeep.png"));
    // Shows that the match above does not come from both sides ignoring the sharpening options.
    EXPECT_NE(sharpened, readRgbaPng(processed / "Image-8BitHighplaindeep.png"));
}

}  // namespace
}  // namespace pyrelume

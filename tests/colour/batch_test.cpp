/*
 * Runs the listing, the output naming and the colouring batch over real files in temporary
 * folders. The batch tests write small one-colour images, let the batch list and colour them, and
 * compare the decoded PNG outputs with the palette entry that the input's blue byte selects.
 * Counts and the outputs present at each count are recorded on the way, so the order of decoding,
 * counting and writing shows, not just the end result. The same expectations hold for every worker
 * count.
 */
#include "colour/batch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "colour/palette.h"
#include "fixture_files.h"
#include "image/bmp_writer.h"
#include "image/errors.h"
#include "image/jpeg_writer.h"
#include "image/png_source.h"
#include "image/png_writer.h"
#include "test_images.h"

namespace pyrelume {
namespace {

namespace fs = std::filesystem;
using fixtures::grey;

// The red byte equals the index, so no two entries are alike and a wrong lookup shows. The flag
// changes nothing but blue: entry 245 has blue 245 when rising and 10 when falling.
std::vector<Color32> rampPalette(bool blueRising) {
    std::vector<Color32> palette;
    for (int i = 0; i < 256; ++i) {
        const auto b = static_cast<std::uint8_t>(i);
        palette.push_back(color32(255, b, static_cast<std::uint8_t>(i / 2),
                                  blueRising ? b : static_cast<std::uint8_t>(255 - b)));
    }
    return palette;
}

// A 3 x 2 image of one colour in the format its name asks for.
void writeImage(const fs::path& path, Color32 colour) {
    const Bitmap32 image(3, 2, colour);
    const std::string ending = path.extension().string();
    if (ending == ".bmp") {
        fixtures::writeBytes(path, encodeBmp(image));
    } else if (ending == ".jpg") {
        // JPEG is lossy, so the tests pass flat greys here and expect their level back exactly.
        fixtures::writeBytes(path, encodeJpeg(image));
    } else if (ending == ".png") {
        fixtures::writeBytes(path, encodePng(image, PngChannels::Rgb));
    } else {
        // Any other ending lands here. The comparison above is case-sensitive, so "D.TIF" gets
        // here too, but an upper-case ".PNG" would also become a TIFF. The six samples are the 3 x
        // 2 pixels.
        fixtures::writeGrayTiff(path, 3, 2, 8, std::vector<std::uint16_t>(6, blueOf(colour)));
    }
}

// An empty file is enough for the listing tests, which expect files to be chosen by name without
// being decoded.
void touch(const fs::path& path) {
    fixtures::writeBytes(path, {});
}

// Keeps the order of the paths, so comparing the result also checks the listing order.
std::vector<std::string> namesOf(const std::vector<std::string>& paths) {
    std::vector<std::string> names;
    for (const std::string& path : paths) {
        names.push_back(fs::path(path).filename().string());
    }
    return names;
}

TEST(ListBatchFiles, TakesBmpThenJpgThenPngThenTifFilesOfTheFolderItself) {
    fixtures::TempFolder folder;
    for (const char* name : {"b.png", "a.bmp", "c.jpg", "x.tiff", "x.jpeg", "X.TIF", "d.PNG",
                             "e.Bmp", "notes.txt", "png", "f.png.txt"}) {
        touch(folder / name);
    }
    // A folder with a matching ending must not be listed, and neither must a matching file one
    // level down.
    fs::create_directories(folder / "y.png");
    fs::create_directories(folder / "sub");
    touch(folder / "sub" / "z.png");

    const std::vector<std::string> files = listBatchFiles(folder.path().string());
    for (const std::string& file : files) {
        EXPECT_EQ(fs::path(file).parent_path(), folder.path()) << file;
    }
    // The ending decides first and the name second. "x.tiff" and "x.jpeg" are left out because the
    // long spellings do not count, "png" because it has no ending, and "f.png.txt" because its
    // last ending is .txt.
    EXPECT_EQ(namesOf(files),
              (std::vector<std::string>{"a.bmp", "e.Bmp", "c.jpg", "b.png", "d.PNG", "X.TIF"}));
}

// Name order without regard to case, as upper case compares: "-" before ".", "_" after the
// letters, digits one by one; names that differ only in case by their bytes.
TEST(ListBatchFiles, TakesTheNamesOfOneEndingInNameOrderWithoutRegardToCase) {
    fixtures::TempFolder folder;
    // "a.png" and "A.PNG" are two files only where the file system tells upper and lower case
    // apart.
    for (const char* name : {"b.png", "_x.png", "a2.png", "A10.png", "a.png", "A.PNG", "C.PNG",
                             "a-Clr.png", "z.bmp"}) {
        touch(folder / name);
    }
    // The underscore (0x5F) lies between upper case and lower case letters, so comparing in lower
    // case would put "_x.png" before "a.png". "A10" precedes "a2" because 1 is less than 2,
    // whatever digits follow.
    EXPECT_EQ(namesOf(listBatchFiles(folder.path().string())),
              (std::vector<std::string>{"z.bmp", "a-Clr.png", "A.PNG", "a.png", "A10.png", "a2.png",
                                        "b.png", "C.PNG", "_x.png"}));
}

TEST(ListBatchFiles, NamesAFolderItCannotList) {
    fixtures::TempFolder folder;
    const std::string missing = (folder / "gone").string();
    // A try block instead of EXPECT_THROW, because the message is checked too: it must contain the
    // path of the folder.
    try {
        listBatchFiles(missing);
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find(missing), std::string::npos) << error.what();
    }
}

TEST(BatchOutputName, ReplacesTheExtensionOfTheFileName) {
    // Just the last extension goes, and a dot in a folder name is no extension. ".bmp" counts as
    // all extension, whereas std::filesystem would take it as a stem. An output used as input
    // gains a second "-Clr", so it is never its own output.
    const std::pair<const char*, const char*> cases[] = {
        {"/sun/a.tif", "/sun/a-Clr.png"},         {"/sun/a.b.PNG", "/sun/a.b-Clr.png"},
        {"/sun/a-Clr.png", "/sun/a-Clr-Clr.png"}, {"/s.un/a", "/s.un/a-Clr.png"},
        {"/sun/.bmp", "/sun/-Clr.png"},           {"a.jpg", "a-Clr.png"},
    };
    for (const auto& [input, output] : cases) {
        EXPECT_EQ(batchOutputName(input), output) << input;
    }
}

// Every case runs one file after the other (0 workers) and with files prepared ahead.
class ColorizeFiles : public ::testing::TestWithParam<int> {
protected:
    // Runs the batch over the folder, noting each count and which outputs existed then.
    void run(const std::vector<Color32>& palette) {
        const std::thread::id caller = std::this_thread::get_id();
        colorizeFiles(
            listBatchFiles(folder.path().string()), palette,
            [&](int count) {
                // The callback must come on the calling thread even with workers, which lets it
                // fill the fixture's vectors without a lock.
                EXPECT_EQ(std::this_thread::get_id(), caller);
                counts.push_back(count);
                outputsAtCount.push_back(outputsPresent());
            },
            GetParam());
    }

    std::vector<std::string> outputsPresent() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder.path())) {
            const std::string name = entry.path().filename().string();
            // Matches anywhere in the name and does not ask for a regular file, so a folder called
            // "b-Clr.png" is included.
            if (name.find("-Clr") != std::string::npos) {
                names.push_back(name);
            }
        }
        // Directory iteration has no specified order.
        std::sort(names.begin(), names.end());
        return names;
    }

    ::testing::AssertionResult colouredAs(const std::string& name, Color32 entry) const {
        return fixtures::sameImage(decodePng((folder / name).string()), Bitmap32(3, 2, entry));
    }

    // GoogleTest builds a new fixture for each test and parameter, so every worker count starts
    // with an empty folder and empty records.
    fixtures::TempFolder folder;
    // Not cleared between calls of run, so two runs in one test append to the same list.
    std::vector<int> counts;
    std::vector<std::vector<std::string>> outputsAtCount;
};

INSTANTIATE_TEST_SUITE_P(Workers, ColorizeFiles, ::testing::Values(0, 1, 2, 4));

TEST_P(ColorizeFiles, WritesEachFileAfterCountingItInListOrder) {
    writeImage(folder / "b.png", grey(30, 255));
    writeImage(folder / "a.bmp", color32(255, 200, 100, 10));  // coloured from its blue byte
    writeImage(folder / "c.jpg", grey(20, 255));
    writeImage(folder / "D.TIF", grey(40, 255));
    const std::vector<Color32> palette = rampPalette(true);
    run(palette);

    EXPECT_EQ(counts, (std::vector<int>{1, 2, 3, 4}));
    using Names = std::vector<std::string>;
    // The list order is a.bmp, c.jpg, b.png, D.TIF. A file's own output is still absent when it is
    // counted, while those of the files before it are complete, even if workers have prepared
    // later files.
    EXPECT_EQ(outputsAtCount, (std::vector<Names>{{},
                                                  {"a-Clr.png"},
                                                  {"a-Clr.png", "c-Clr.png"},
                                                  {"a-Clr.png", "b-Clr.png", "c-Clr.png"}}));
    // Brighter levels take earlier entries: blue 10 selects entry 245, although red is 200 and
    // green 100.
    EXPECT_TRUE(colouredAs("a-Clr.png", palette[255 - 10]));
    EXPECT_TRUE(colouredAs("c-Clr.png", palette[255 - 20]));
    EXPECT_TRUE(colouredAs("b-Clr.png", palette[255 - 30]));
    EXPECT_TRUE(colouredAs("D-Clr.png", palette[255 - 40]));
}

TEST_P(ColorizeFiles, LetsTheLaterOfTwoInputsWithOneNameWin) {
    writeImage(folder / "a.png", grey(200, 255));
    writeImage(folder / "a.bmp", grey(10, 255));
    const std::vector<Color32> palette = rampPalette(true);
    run(palette);
    EXPECT_EQ(counts, (std::vector<int>{1, 2}));
    // Both inputs map to a-Clr.png. The .bmp is listed first, so the .png with level 200
    // overwrites it and entry 55 remains.
    EXPECT_TRUE(colouredAs("a-Clr.png", palette[255 - 200]));
}

TEST_P(ColorizeFiles, ColoursTheFirstRunsOutputsInASecondRun) {
    writeImage(folder / "a.bmp", grey(10, 255));
    run(rampPalette(true));
    // With another strip the second run rewrites a-Clr.png before reading it as an input.
    const std::vector<Color32> palette = rampPalette(false);
    run(palette);
    // The first run counts a.bmp alone; the second lists a.bmp and a-Clr.png.
    EXPECT_EQ(counts, (std::vector<int>{1, 1, 2}));
    // Entry 245 of the falling strip has blue 10, so the second colouring selects entry 245 again.
    // Reading the first run's a-Clr.png, whose blue is 245, would select entry 10 instead, so a
    // worker must not read that file before it is rewritten.
    const Color32 first = palette[255 - 10];
    EXPECT_TRUE(colouredAs("a-Clr.png", first));
    EXPECT_TRUE(colouredAs("a-Clr-Clr.png", palette[255 - blueOf(first)]));
}

TEST_P(ColorizeFiles, StopsAtAFileThatCannotBeDecodedWithoutCountingIt) {
    writeImage(folder / "a.bmp", grey(10, 255));
    writeImage(folder / "b.jpg", grey(20, 255));
    // Starts like a PNG signature but breaks off, so the file is listed by its name and then fails
    // to decode.
    fixtures::writeBytes(folder / "c.png", {0x89, 'P', 'N', 'G', 1, 2, 3});
    writeImage(folder / "d.tif", grey(40, 255));
    EXPECT_THROW(run(rampPalette(true)), DecodeError);
    // Decoding comes before counting, so 3 is never reported, and d.tif gets no output even if it
    // was prepared ahead.
    EXPECT_EQ(counts, (std::vector<int>{1, 2}));
    EXPECT_EQ(outputsPresent(), (std::vector<std::string>{"a-Clr.png", "b-Clr.png"}));
    // Four inputs and two outputs make six entries.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 6)
        << "a temporary file was left behind";
}

TEST_P(ColorizeFiles, StopsAtAnOutputThatCannotBeWrittenAfterCountingIt) {
    writeImage(folder / "a.bmp", grey(10, 255));
    writeImage(folder / "b.jpg", grey(20, 255));
    writeImage(folder / "c.png", grey(30, 255));
    // A folder under the output's name makes the write fail, whereas b.jpg itself decodes and is
    // therefore counted.
    fs::create_directories(folder / "b-Clr.png");
    EXPECT_THROW(run(rampPalette(true)), WriteError);
    EXPECT_EQ(counts, (std::vector<int>{1, 2}));
    // "b-Clr.png" is the folder made above; c.png, next in the list, is not reached.
    EXPECT_EQ(outputsPresent(), (std::vector<std::string>{"a-Clr.png", "b-Clr.png"}));
    EXPECT_TRUE(fs::is_directory(folder / "b-Clr.png"));
}

TEST_P(ColorizeFiles, StopsWhenTheCounterCallbackFails) {
    writeImage(folder / "a.bmp", grey(10, 255));
    writeImage(folder / "b.jpg", grey(20, 255));
    writeImage(folder / "c.png", grey(30, 255));
    // Replaces the callback of run, which does not throw.
    const auto failAtTwo = [&](int count) {
        counts.push_back(count);
        if (count == 2) {
            throw std::runtime_error("window closed");
        }
    };
    EXPECT_THROW(colorizeFiles(listBatchFiles(folder.path().string()), rampPalette(true), failAtTwo,
                               GetParam()),
                 std::runtime_error);
    EXPECT_EQ(counts, (std::vector<int>{1, 2}));
    // The count precedes the write, so throwing at 2 leaves b.jpg without an output.
    EXPECT_EQ(outputsPresent(), (std::vector<std::string>{"a-Clr.png"}));
}

// The command line's batch: a file that fails is reported and the others are coloured, and the
// outputs of an earlier run are left alone.
TEST_P(ColorizeFiles, SkipsAndReportsFilesThatFailWhenAskedTo) {
    writeImage(folder / "a.bmp", grey(10, 255));
    fixtures::writeBytes(folder / "b.png", {0x89, 'P', 'N', 'G', 1, 2, 3});
    writeImage(folder / "c.png", grey(30, 255));
    writeImage(folder / "old-Clr.png", grey(50, 255));
    // Blocks the output of d.tif, so one file fails in decoding (b.png) and another in writing.
    fs::create_directories(folder / "d-Clr.png");
    writeImage(folder / "d.tif", grey(40, 255));
    std::vector<std::string> finished;
    int listed = 0;
    // No function is given for counted, so the batch has to manage without one.
    const BatchListener listener{
        .listed = [&](int files) { listed = files; },
        .counted = {},
        .finished =
            [&](const std::string& input, const std::optional<std::string>& failure) {
                finished.push_back(fs::path(input).filename().string() +
                                   (failure ? " failed" : ""));
            }};
    const BatchSummary summary = colorizeFolder(
        folder.path().string(), rampPalette(true),
        {.onFailure = BatchFailure::SkipsTheFile, .includeOutputs = false, .workers = GetParam()},
        listener);
    // The four are a.bmp, b.png, c.png and d.tif; old-Clr.png is passed over because
    // includeOutputs is false.
    EXPECT_EQ(listed, 4);
    EXPECT_EQ(summary.listed, 4);
    EXPECT_EQ(summary.failed, 2);
    EXPECT_EQ(finished,
              (std::vector<std::string>{"a.bmp", "b.png failed", "c.png", "d.tif failed"}));
    EXPECT_EQ(outputsPresent(),
              (std::vector<std::string>{"a-Clr.png", "c-Clr.png", "d-Clr.png", "old-Clr.png"}));
}

}  // namespace
}  // namespace pyrelume

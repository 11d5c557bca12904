#include "cli/stack_command.h"

#include <gtest/gtest.h>

#include <fstream>

#include "fixture_files.h"
#include "image/source16.h"
#include "pipeline/capture_steps.h"
#include "script_harness.h"
#include "seeing_video.h"
#include "ser_writer.h"
#include "video/ser_reader.h"

namespace pyrelume {
namespace {

namespace fs = std::filesystem;

CommandRun stack(const std::vector<std::string>& arguments) {
    return runCommand(stackCommand, fs::path(), arguments);
}

std::string textOf(const fs::path& path) {
    std::ifstream file(path);
    return {std::istreambuf_iterator<char>(file), {}};
}

// 2024-08-05T09:40:30Z, the first frame of every seeing video; its frames are 100 ms apart.
const TimePoint kStart = TimePoint(std::chrono::milliseconds(1722850830000));

// Each video is stacked into its own file, whose moment, read as the capture-time step reads
// it, is the middle of the frames stacked; what the reader found against a header is a line of
// its own, and a file that is no video is named with the reason while the others are stacked.
TEST(StackCommand, WritesEachVideosStackAtItsMiddleTimeAndNamesWhatItCannotRead) {
    fixtures::TempFolder folder;
    const fs::path whole = folder / "sun.ser";
    fixtures::writeSeeingVideo(whole, {.size = 128, .frames = 12});
    // The same frames with the last one cut short and no timestamps.
    const fs::path cut = folder / "cut.ser";
    {
        const SerReader source(whole);
        fixtures::SerWriter writer(cut, {.width = 128, .height = 128, .declaredDepth = 12});
        for (int i = 0; i < source.frameCount(); ++i) {
            writer.append(source.readRawFrame(i));
        }
        writer.finish({}, 1000);
    }
    const fs::path text = folder / "notes.ser";
    std::ofstream(text) << std::string(400, 'x');
    for (const auto& [format, source] :
         {std::pair{"png", CaptureTimeSource::FileName}, {"fits", CaptureTimeSource::FitsHeader}}) {
        SCOPED_TRACE(format);
        fs::remove_all(folder / "processed");
        const CommandRun run = stack({whole.string(), text.string(), cut.string(), "--format",
                                      format, "--keep", "50", "--point-size", "32"});
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(
            run.err.find("[2/3] " + text.string() + ": " + text.string() + " is no SER video"),
            std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find("[3/3] " + cut.string() + ": the last frame is cut short"),
                  std::string::npos)
            << run.err;
        EXPECT_NE(run.out.find("2 of 3 videos stacked"), std::string::npos) << run.out;

        std::vector<fs::path> written;
        for (const auto& entry : fs::directory_iterator(folder / "processed")) {
            if (!entry.path().filename().string().starts_with(".")) {
                written.push_back(entry.path());
            }
        }
        std::sort(written.begin(), written.end());
        ASSERT_EQ(written.size(), 2u);
        // The cut video tells no time; the whole one its frames' middle.
        EXPECT_EQ(written[1].filename(), std::string("Stacked-cut.") + format);
        EXPECT_TRUE(written[0].filename().string().starts_with("Stacked-20240805T09403"))
            << written[0];
        const StepResult<FrameMoment> moment = frameMoment(written[0].string(), {});
        ASSERT_TRUE(moment) << moment.failure().reason;
        EXPECT_EQ(moment->utc.source, source);
        EXPECT_TRUE(moment->utc.zoneKnown);
        EXPECT_GE(moment->utc.time, kStart);
        EXPECT_LT(moment->utc.time, kStart + std::chrono::milliseconds(1200));
        const Image16 image = decodeSource16(written[0].string());
        EXPECT_EQ(image.width(), 128);
        const std::string record =
            textOf(written[0].parent_path() / ("." + written[0].filename().string() + ".stack"));
        EXPECT_NE(record.find(" of 12\npoints: "), std::string::npos) << record;
        EXPECT_NE(record.find("--keep 50"), std::string::npos) << record;
        EXPECT_NE(record.find("--point-size 32"), std::string::npos) << record;
    }
}

TEST(StackCommand, RefusesSettingsOutOfRangeBeforeReadingAnything) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"a.ser", "--keep", "0"},
          {"a.ser", "--keep", "150"},
          {"a.ser", "--point-size", "8"},
          {"a.ser", "--point-size", "20.5"},
          {"a.ser", "--format", "jpg"},
          {}}) {
        const CommandRun run = stack(arguments);
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_TRUE(run.out.empty()) << run.out;
    }
}

}  // namespace
}  // namespace pyrelume

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "compose_night.h"
#include "movie_reader.h"
#include "seeing_video.h"

namespace pyrelume {
namespace {

namespace fs = std::filesystem;

// A night of three small videos whose names are out of the order of their times, and one that
// is no video at all.
struct VideoNight {
    fixtures::TempFolder folder;
    std::vector<std::string> videos;  // in the order they were taken
    std::string broken;

    VideoNight() {
        // 2024-08-05T09:41:00Z, 09:45:00Z, 09:50:00Z
        const std::vector<std::pair<std::string, long long>> taken = {
            {"c", 1722850860000}, {"a", 1722851100000}, {"b", 1722851400000}};
        for (const auto& [name, start] : taken) {
            videos.push_back((folder / (name + ".ser")).string());
            fixtures::writeSeeingVideo(videos.back(), {.size = 96,
                                                       .frames = 20,
                                                       .seed = static_cast<unsigned>(start % 97),
                                                       .startMs = start});
        }
        broken = (folder / "d.ser").string();
        fixtures::writeBytes(broken, {'L', 'U', 'C', 'A', 'M', 0, 1, 2});
    }

    CommandRun run(std::vector<std::string> arguments,
                   const std::vector<std::string>& options) const {
        arguments.insert(arguments.end(), options.begin(), options.end());
        return compose(folder.path(), arguments);
    }

    std::vector<std::vector<std::string>> table() const {
        std::ifstream in(folder / "night.mp4.csv");
        std::vector<std::vector<std::string>> rows;
        for (std::string line; std::getline(in, line);) {
            std::vector<std::string> fields;
            std::stringstream split(line);
            for (std::string field; std::getline(split, field, ',');) {
                fields.push_back(field);
            }
            rows.push_back(fields);
        }
        return rows;
    }

    std::vector<fs::path> stacks() const {
        std::vector<fs::path> found;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder / "processed")) {
            if (entry.path().filename().string().starts_with("Stacked-")) {
                found.push_back(entry.path());
            }
        }
        std::sort(found.begin(), found.end());
        return found;
    }
};

// Each video is stacked, its stack kept, and composed as a frame at the middle of its time; the
// movie shows them in the order they were taken. Run again with --skip-existing, nothing is
// stacked or composed again, and a video that cannot be read is named while the others go on.
TEST(ComposeVideos, StacksEachVideoAndMakesTheMovieInCaptureOrder) {
    VideoNight night;
    const std::vector<std::string> options = {"--size", "64",           "--format",
                                              "png",    "--point-size", "24"};
    std::vector<std::string> animated = options;
    animated.insert(animated.end(), {"--animate", (night.folder / "night.mp4").string()});
    const CommandRun run = night.run({night.videos[2], night.videos[0], night.videos[1]}, animated);
    EXPECT_EQ(run.status, 0) << run.err;
    for (const std::string& video : night.videos) {
        EXPECT_NE(run.out.find(video + ": "), std::string::npos) << run.out;
    }
    EXPECT_NE(run.out.find(" (stacked "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(" frames at "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("movie: the frames in the order they were taken"), std::string::npos)
        << run.out;

    int frames = 0;
    fixtures::readMovie(night.folder / "night.mp4", [&](const Bitmap32&) { ++frames; });
    EXPECT_EQ(frames, 3);
    const auto rows = night.table();
    ASSERT_EQ(rows.size(), 4u);
    for (std::size_t i = 1; i <= 3; ++i) {
        EXPECT_EQ(rows[i][1], night.videos[i - 1]);
        // 20 frames 100 ms apart: their middle is a second after the start
        EXPECT_EQ(rows[i][2].substr(0, 18), std::string("2024-08-05T09:") +
                                                (i == 1   ? "41"
                                                 : i == 2 ? "45"
                                                          : "50") +
                                                ":0");
    }
    const std::vector<fs::path> stacks = night.stacks();
    ASSERT_EQ(stacks.size(), 3u);
    EXPECT_EQ(stacks[0].filename().string().substr(0, 22), "Stacked-20240805T09410");
    EXPECT_TRUE(fs::exists(night.folder / "processed" / "Image-8BitHigh-c.png"));

    std::vector<fs::file_time_type> written;
    for (const fs::path& stack : stacks) {
        written.push_back(fs::last_write_time(stack));
    }
    std::vector<std::string> again = options;
    again.push_back("--skip-existing");
    const CommandRun skipped =
        night.run({night.broken, night.videos[0], night.videos[1], night.videos[2]}, again);
    EXPECT_EQ(skipped.status, 1);
    EXPECT_NE(skipped.err.find(night.broken + ": "), std::string::npos) << skipped.err;
    EXPECT_FALSE(fs::exists(night.folder / "processed" / ".d.ser.results"));
    for (const std::string& video : night.videos) {
        EXPECT_NE(skipped.out.find(video + ": skipped, its results are up to date"),
                  std::string::npos)
            << skipped.out;
    }
    EXPECT_EQ(night.stacks(), stacks);
    for (std::size_t i = 0; i < stacks.size(); ++i) {
        EXPECT_EQ(fs::last_write_time(stacks[i]), written[i]) << stacks[i];
    }
}

}  // namespace
}  // namespace pyrelume

#include <gtest/gtest.h>
#include <signal.h>

#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "compose_night.h"
#include "movie_reader.h"
#include "night/night_preparation.h"
#include "night/night_watch.h"
#include "pipeline/setting_declarations.h"
#include "seeing_video.h"
#include "ser_bytes.h"
#include "small_tmpfs.h"

namespace pyrelume {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A frame of 2024-08-05 taken at 09:mm, named by its time, the disk wandering with the minute.
std::vector<std::uint8_t> frameTakenAt(int minute) {
    const fixtures::SunScene scene{.width = 200,
                                   .height = 190,
                                   .centreX = 98 + 2.0 * minute,
                                   .centreY = 94 - 1.5 * minute,
                                   .radius = 64,
                                   .seed = static_cast<unsigned>(minute + 1),
                                   .noise = 0.002,
                                   .cameraBits = 12};
    fixtures::TempFolder aside;
    const fs::path file = aside / "frame.tif";
    fixtures::writeGrayTiff(file, scene.width, scene.height, 16, fixtures::syntheticSun(scene));
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::string nameAt(int minute) {
    return "Sun_2024-08-05T09:" + std::to_string(minute) + ":00Z.tif";
}

// What a watched night told, and a wait for the movie to hold a number of frames.
class Seen : public WatchProgress {
public:
    void frameComposed(const std::string& file, const FrameOutcome& outcome) override {
        const std::lock_guard lock(mutex_);
        ++composed[fs::path(file).filename().string()];
        if (outcome.failure) {
            failures.push_back(*outcome.failure);
        }
    }
    void frameSkipped(const std::string& file) override {
        const std::lock_guard lock(mutex_);
        ++skipped[fs::path(file).filename().string()];
    }
    void leftOutOfMovie(const std::string&, const std::string&) override {}
    void watchLine(const std::string& line) override {
        const std::lock_guard lock(mutex_);
        lines.push_back(line);
    }
    void movieMade(const StepResult<MovieSummary>& made,
                   const std::vector<fs::path>& pictures) override {
        const std::lock_guard lock(mutex_);
        if (made) {
            shown = made->frames;
            leftOut = made->leftOut;
            EXPECT_EQ(pictures.size(), static_cast<std::size_t>(shown));
        }
        changed_.notify_all();
    }

    // Waits for a making of the movie that shows `frames` and leaves out `left`; false after a
    // minute without one.
    bool waitForMovie(int frames, int left = 0) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 60s, [&] { return shown == frames && leftOut == left; });
    }

    std::map<std::string, int> composed;
    std::map<std::string, int> skipped;
    std::vector<std::string> failures;
    std::vector<std::string> lines;

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int shown = 0;
    int leftOut = 0;
};

// A folder a capture program writes into, its movie beside it, and the night prepared as compose
// prepares it.
struct WatchedFolder {
    fixtures::TempFolder root;
    fs::path folder = root / "capture";
    fs::path movie = root / "night.mp4";
    PreparedNight night;

    WatchedFolder() {
        fs::create_directory(folder);
        RunChoices choices;
        choices.watch.folder = folder;
        choices.animation.movie = movie;
        for (const auto& [option, value] : {std::pair{"--size", "64"}, {"--format", "png"}}) {
            EXPECT_EQ(settingOf(option).take(choices, value), "");
        }
        StepResult<PreparedNight> prepared = prepareNight(
            {}, choices, [](const std::string& name) { return fs::path(name); }, "compose");
        EXPECT_TRUE(prepared) << prepared.failure().reason;
        night = std::move(*prepared);
    }

    NightWatch watch() const {
        NightWatch watch = *night.watch;
        watch.timing.settle = 150ms;
        return watch;
    }

    // The capture times of the movie's frames, in the order it shows them, from its table.
    std::vector<std::string> shownTimes() const {
        std::ifstream table(movie.string() + ".csv");
        std::vector<std::string> times;
        std::string line;
        std::getline(table, line);
        while (std::getline(table, line)) {
            std::vector<std::string> fields;
            std::stringstream split(line);
            for (std::string field; std::getline(split, field, ',');) {
                fields.push_back(field);
            }
            if (!fields.at(0).empty()) {
                times.push_back(fields.at(2).substr(11, 5));
            }
        }
        return times;
    }

    int framesInMovie() const {
        int frames = 0;
        fixtures::readMovie(movie, [&](const Bitmap32&) { ++frames; });
        return frames;
    }
};

// A watch run on a thread of its own, stopped and waited for when it ends or goes out of scope,
// so that an assertion ending a test early leaves no thread running.
class BackgroundWatch {
public:
    BackgroundWatch(NightWatch watch, const PreparedNight& night, Seen& seen)
        : thread_([this, watch = std::move(watch), &night, &seen] {
              watchNight(watch, night.settings, night.palette, seen, stop_);
          }) {}
    ~BackgroundWatch() { end(); }
    BackgroundWatch(const BackgroundWatch&) = delete;
    BackgroundWatch& operator=(const BackgroundWatch&) = delete;

    void end() {
        stop_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Frames arrive as a capture program writes them: one written aside and renamed into place, one
// written in pieces with pauses, one taken earlier than the others, and a broken one. Each is
// composed once, never half-written, and after each the movie on disk decodes with every frame
// so far in the order they were taken. A watch begun again composes nothing and shows them all.
TEST(WatchNight, TheMovieGrowsWithEachFrameInTheOrderTheyWereTaken) {
    WatchedFolder capture;
    Seen seen;
    BackgroundWatch watching(capture.watch(), capture.night, seen);

    const std::vector<std::uint8_t> first = frameTakenAt(41);
    fixtures::writeBytes(capture.folder / ".part", first);
    fs::rename(capture.folder / ".part", capture.folder / nameAt(41));
    ASSERT_TRUE(seen.waitForMovie(1));
    EXPECT_EQ(capture.framesInMovie(), 1);

    {
        const std::vector<std::uint8_t> second = frameTakenAt(45);
        std::ofstream slow(capture.folder / nameAt(45), std::ios::binary);
        const std::size_t piece = second.size() / 3 + 1;
        for (std::size_t at = 0; at < second.size(); at += piece) {
            slow.write(reinterpret_cast<const char*>(second.data() + at),
                       static_cast<std::streamsize>(std::min(piece, second.size() - at)));
            slow.flush();
            std::this_thread::sleep_for(200ms);  // longer than the settle: the close decides
        }
    }
    ASSERT_TRUE(seen.waitForMovie(2));
    EXPECT_EQ(capture.framesInMovie(), 2);

    fixtures::writeBytes(capture.folder / nameAt(43), frameTakenAt(43));
    ASSERT_TRUE(seen.waitForMovie(3));
    EXPECT_EQ(capture.framesInMovie(), 3);
    EXPECT_EQ(capture.shownTimes(), (std::vector<std::string>{"09:41", "09:43", "09:45"}));

    fixtures::writeBytes(capture.folder / nameAt(47), {'I', 'I', 42, 0, 1, 2});
    ASSERT_TRUE(seen.waitForMovie(3, 1));
    watching.end();
    EXPECT_EQ(seen.composed,
              (std::map<std::string, int>{
                  {nameAt(41), 1}, {nameAt(43), 1}, {nameAt(45), 1}, {nameAt(47), 1}}));
    ASSERT_EQ(seen.failures.size(), 1u) << "a frame was read half-written";
    EXPECT_EQ(capture.framesInMovie(), 3);

    Seen again;
    NightWatch idle = capture.watch();
    idle.idle = 500ms;
    std::atomic<bool> stop{false};
    EXPECT_EQ(watchNight(idle, capture.night.settings, capture.night.palette, again, stop),
              WatchEnd::Idle);
    EXPECT_EQ(again.composed, (std::map<std::string, int>{{nameAt(47), 1}}))
        << "only the frame that failed is composed again";
    EXPECT_EQ(again.skipped.size(), 3u);
    EXPECT_EQ(capture.framesInMovie(), 3);
    EXPECT_EQ(capture.shownTimes(), (std::vector<std::string>{"09:41", "09:43", "09:45"}));
}

// A video written aside and moved in is stacked, its stack kept, and shown in the movie among
// the frames at the middle of its time.
TEST(WatchNight, StacksAVideoThatArrivesAndShowsItAtItsTime) {
    WatchedFolder capture;
    Seen seen;
    BackgroundWatch watching(capture.watch(), capture.night, seen);
    fixtures::writeBytes(capture.folder / nameAt(45), frameTakenAt(45));
    ASSERT_TRUE(seen.waitForMovie(1));
    const fs::path aside = capture.root / "video.ser";
    fixtures::writeSeeingVideo(aside, {.size = 96, .frames = 20, .startMs = 1722850860000});
    fs::rename(aside, capture.folder / "video.ser");
    const bool shown = seen.waitForMovie(2);
    watching.end();
    ASSERT_TRUE(shown) << (seen.failures.empty() ? "" : seen.failures.back());
    EXPECT_EQ(seen.composed, (std::map<std::string, int>{{nameAt(45), 1}, {"video.ser", 1}}));
    EXPECT_EQ(capture.shownTimes(), (std::vector<std::string>{"09:41", "09:45"}));
    int stacks = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(capture.folder / "processed")) {
        stacks += entry.path().filename().string().starts_with("Stacked-20240805T0941") ? 1 : 0;
    }
    EXPECT_EQ(stacks, 1);
}

// A full disk fails the frame that meets it, with its line; the watch goes on, and the next
// frame, once there is room again, is composed and shown.
TEST(WatchNight, GoesOnAfterTheDiskFillsUp) {
    const fixtures::SmallTmpfs disk(1 << 20);
    if (!disk.mounted()) {
        GTEST_SKIP() << "mounting a small file system needs root";
    }
    WatchedFolder capture;
    NightWatch watch = capture.watch();
    watch.folder = disk.path();
    Seen seen;
    BackgroundWatch watching(watch, capture.night, seen);
    fixtures::writeBytes(disk / nameAt(41), frameTakenAt(41));
    ASSERT_TRUE(seen.waitForMovie(1));
    // What is left of the disk holds the next frame and nothing more.
    const std::vector<std::uint8_t> second = frameTakenAt(42);
    {
        std::ofstream filler(disk / "filler.bin", std::ios::binary);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), block.size())) {
        }
    }
    fs::resize_file(disk / "filler.bin", fs::file_size(disk / "filler.bin") - second.size() - 8192);
    fixtures::writeBytes(disk / nameAt(42), second);
    ASSERT_TRUE(seen.waitForMovie(1, 1));
    fs::remove(disk / "filler.bin");
    fixtures::writeBytes(disk / nameAt(43), frameTakenAt(43));
    ASSERT_TRUE(seen.waitForMovie(2, 1));
    watching.end();
    ASSERT_EQ(seen.failures.size(), 1u);
    EXPECT_NE(seen.failures[0].find("no space left on the device"), std::string::npos)
        << seen.failures[0];
    EXPECT_EQ(capture.shownTimes(), (std::vector<std::string>{"09:41", "09:43"}));
}

// compose --watch composes the frames already there and names the video it cannot stack, ends
// after --idle with its closing lines and the movie's; begun again it composes nothing twice.
TEST(ComposeWatch, EndsAfterIdleMinutesAndBegunAgainComposesNothingTwice) {
    WatchedFolder capture;
    for (const int minute : {41, 42}) {
        fixtures::writeBytes(capture.folder / nameAt(minute), frameTakenAt(minute));
    }
    std::vector<std::uint8_t> video = fixtures::serHeader(0, 4, 4, 8, 1);
    video.resize(video.size() + 16);
    fixtures::writeBytes(capture.folder / "capture.ser", video);
    const std::vector<std::string> arguments = {
        "--watch",   capture.folder.string(), "--idle", "0.01", "--settle", "0.1",
        "--animate", capture.movie.string(),  "--size", "64",   "--format", "png"};
    const CommandRun first = compose(capture.root.path(), arguments);
    EXPECT_EQ(first.status, 1) << first.err;
    const std::string ended =
        "the watch of " + capture.folder.string() + " ended: 0.01 minutes without a new file\n";
    EXPECT_NE(first.out.find(ended + "2 of 3 files composed, 1 failed, 0 skipped"),
              std::string::npos)
        << first.out;
    EXPECT_NE(first.out.find("movie " + capture.movie.string() + ": 2 frames at 10 fps"),
              std::string::npos)
        << first.out;
    EXPECT_NE(first.err.find((capture.folder / "capture.ser").string() + ": "), std::string::npos)
        << first.err;

    const CommandRun again = compose(capture.root.path(), arguments);
    EXPECT_EQ(again.status, 1) << again.err;
    EXPECT_NE(again.out.find(ended + "0 of 3 files composed, 1 failed, 2 skipped"),
              std::string::npos)
        << again.out;
    EXPECT_EQ(capture.framesInMovie(), 2);
}

// Ctrl+C ends the watch as the time would: the frame under way and the movie are finished, the
// closing lines said, and the process ends by the signal as a shell expects.
TEST(ComposeWatch, CtrlCEndsTheWatchWithTheMovieComplete) {
    WatchedFolder capture;
    const std::string command =
        "echo $$; exec " + std::string(PYRELUME_BIN_DIR) + "/pyrelume-cli --home " +
        capture.root.path().string() + " compose --watch " + capture.folder.string() +
        " --settle 0.1 --animate " + capture.movie.string() + " --size 64 --format png 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    const pid_t child = std::stoi(readUntil(pipe, "Ctrl+C ends the watch"));
    fixtures::writeBytes(capture.folder / nameAt(41), frameTakenAt(41));
    const std::string growing = readUntil(pipe, ": 1 frames so far\n");
    EXPECT_NE(growing.find("[1/1] " + (capture.folder / nameAt(41)).string()), std::string::npos)
        << growing;
    kill(child, SIGINT);
    const std::string closing = readUntil(pipe, "table ");
    const int status = pclose(pipe);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    EXPECT_NE(closing.find("the watch of " + capture.folder.string() +
                           " ended: Interrupt\n1 of 1 files composed"),
              std::string::npos)
        << closing;
    EXPECT_NE(closing.find("movie " + capture.movie.string() + ": 1 frames at 10 fps"),
              std::string::npos)
        << closing;
    EXPECT_EQ(capture.framesInMovie(), 1);
}

}  // namespace
}  // namespace pyrelume

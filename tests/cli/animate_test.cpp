#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "compose_night.h"
#include "movie_reader.h"
#include "small_tmpfs.h"

namespace pyrelume {
namespace {

namespace fs = std::filesystem;

// Frames of a short night: each named with its capture time after a letter that puts the names
// out of the order of the times, the disk wandering a little from frame to frame.
struct TimedNight {
    fixtures::TempFolder folder;
    std::vector<std::string> files;  // in the order they were taken

    explicit TimedNight(int count) {
        const char* letters = "qcxamz";
        for (int i = 0; i < count; ++i) {
            add(letters[i % 6], i);
        }
    }

    std::string add(char letter, int minute) {
        const fixtures::SunScene scene{.width = 240,
                                       .height = 230,
                                       .centreX = 118 + 3.3 * minute,
                                       .centreY = 112 - 2.1 * minute,
                                       .radius = 80,
                                       .seed = static_cast<unsigned>(minute + 1),
                                       .seeingSigma = 1.5 + 0.5 * minute,
                                       .noise = 0.002,
                                       .cameraBits = 12};
        char name[64];
        std::snprintf(name, sizeof name, "%c_Sun_2024-08-05T09:%02d:00Z.tif", letter, 40 + minute);
        files.push_back((folder / name).string());
        fixtures::writeGrayTiff(files.back(), scene.width, scene.height, 16,
                                fixtures::syntheticSun(scene));
        return files.back();
    }

    CommandRun run(std::vector<std::string> options) const {
        std::vector<std::string> arguments = files;
        arguments.insert(arguments.end(), options.begin(), options.end());
        return compose(folder.path(), arguments);
    }

    std::vector<std::vector<std::string>> table(const std::string& name) const {
        std::ifstream in(folder / name);
        std::vector<std::vector<std::string>> rows;
        std::string line;
        while (std::getline(in, line)) {
            std::vector<std::string> fields;
            std::stringstream split(line);
            for (std::string field; std::getline(split, field, ',');) {
                fields.push_back(field);
            }
            rows.push_back(fields);
        }
        return rows;
    }
};

int framesOf(const fs::path& movie, fixtures::MovieFacts* facts = nullptr) {
    int frames = 0;
    const fixtures::MovieFacts read =
        fixtures::readMovie(movie, [&](const Bitmap32&) { ++frames; });
    if (facts) {
        *facts = read;
    }
    return frames;
}

TEST(Animate, MakesTheNightIntoAMovieInTheOrderTheFramesWereTaken) {
    TimedNight night(4);
    const CommandRun run = night.run({"--animate", (night.folder / "night.mp4").string(), "--fps",
                                      "5", "--size", "128", "--format", "png"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("movie: the frames in the order they were taken"), std::string::npos);
    EXPECT_NE(run.out.find("movie: the frames are aligned on the disk: "), std::string::npos)
        << run.out;
    fixtures::MovieFacts facts;
    EXPECT_EQ(framesOf(night.folder / "night.mp4", &facts), 4);
    EXPECT_EQ(facts.width, 128);
    EXPECT_EQ(facts.height, 128);
    EXPECT_DOUBLE_EQ(facts.fps, 5);

    const auto rows = night.table("night.mp4.csv");
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0][0], "frame");
    for (std::size_t i = 1; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i][0], std::to_string(i));
        EXPECT_EQ(rows[i][1], night.files[i - 1]);
        EXPECT_EQ(rows[i][2], "2024-08-05T09:" + std::to_string(39 + i) + ":00.000Z");
        EXPECT_NEAR(std::stod(rows[i][3]), 118 + 3.3 * static_cast<double>(i - 1), 0.1);
        EXPECT_EQ(rows[i][10], "disk");
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(night.folder.path())) {
        EXPECT_EQ(entry.path().filename().string().find(".night"), std::string::npos)
            << "a temporary left: " << entry.path();
    }
}

// Frames whose stamps tell one time are shown in the order of their names, and the run says so.
TEST(Animate, SaysWhichFramesTellTheSameTime) {
    TimedNight night(3);
    const std::string twin = night.add('b', 1);
    const CommandRun run = night.run(
        {"--animate", (night.folder / "night.gif").string(), "--size", "64", "--format", "png"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("movie: 2 frames tell the same capture time, shown in the order of "
                           "their names: " +
                           twin + " " + night.files[1] + "\n"),
              std::string::npos)
        << run.out;
}

// A GIF plays forward then back: every frame but the last twice; a frame that cannot be
// composed is named and left out, the others shown.
TEST(Animate, BouncesAndLeavesOutAFrameThatFails) {
    TimedNight night(3);
    const fs::path blank = night.folder / "r_Sun_2024-08-05T09:50:00Z.tif";
    fixtures::writeGrayTiff(blank, 64, 64, 16, std::vector<std::uint16_t>(64 * 64, 900));
    std::vector<std::string> arguments = night.files;
    for (const std::string& option :
         {blank.string(), std::string("--animate"), (night.folder / "night.gif").string(),
          std::string("--bounce"), std::string("--size"), std::string("96")}) {
        arguments.push_back(option);
    }
    const CommandRun run = compose(night.folder.path(), arguments);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("3 frames at 10 fps, forward and back, 1 left out"), std::string::npos)
        << run.out;
    EXPECT_EQ(framesOf(night.folder / "night.gif"), 5);
    const auto rows = night.table("night.gif.csv");
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[4][0], "");
    EXPECT_EQ(rows[4][1], blank.string());
}

// Nothing is composed when the movie could not be written.
TEST(Animate, RefusesAMovieItCannotWriteBeforeAnyFrame) {
    TimedNight night(1);
    const struct {
        std::vector<std::string> options;
        std::string says;
    } cases[] = {
        {{"--animate", (night.folder / "night.avi").string()}, "night.avi"},
        {{"--animate", (night.folder / "missing" / "night.mp4").string()}, "missing"},
        {{"--animate", (night.folder / "night.mp4").string(), "--shard", "1/2"}, "not of a shard"},
        {{"--animate", (night.folder / "night.mp4").string(), "--fps", "0"}, "--fps"},
        {{"--animate", (night.folder / "night.mp4").string(), "--quality", "60"}, "1 to 51"},
        {{"--animate", (night.folder / "folder.mp4").string()}, "folder.mp4.csv"},
        {{"--animate", (night.folder / "data.mp4").string()}, "data.mp4.csv"},
    };
    fs::create_directory(night.folder / "folder.mp4.csv");
    fixtures::writeText(night.folder / "data.mp4.csv", "precious\n");
    for (const auto& c : cases) {
        const CommandRun run = night.run(c.options);
        EXPECT_EQ(run.status, 2) << c.says;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(night.folder / "processed")) << c.says;
    }
    EXPECT_EQ(fixtures::readText(night.folder / "data.mp4.csv"), "precious\n");
}

// A device that fills up under the movie fails the movie, said once as its failure: the
// frames, whose results are made, are not blamed. Mounting the small disk needs root.
TEST(Animate, AFullDeviceUnderTheMovieIsTheMoviesFailure) {
    TimedNight night(4);
    const fixtures::SmallTmpfs disk(4096);
    if (!disk.mounted()) {
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    }
    const CommandRun run =
        night.run({"--animate", (disk / "night.gif").string(), "--size", "512", "--format", "png"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.find("left out of the movie"), std::string::npos) << run.err;
    const std::string movieLine = "pyrelume-cli compose: " + (disk / "night.gif").string() + ": ";
    ASSERT_NE(run.err.find(movieLine), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(movieLine), run.err.rfind(movieLine)) << run.err;
    EXPECT_NE(
        run.err.find(movieLine + "cannot write night.gif: no space left on the device holding " +
                     disk.path().string() + "\n"),
        std::string::npos)
        << run.err;
    EXPECT_NE(run.out.find("4 of 4 files composed"), std::string::npos) << run.out;
    for (const fs::directory_entry& entry : fs::directory_iterator(disk.path())) {
        ADD_FAILURE() << entry.path() << " is left";
    }
}

// Each movie keeps its own table, and a table of the same name as the movie's stem, which the
// run did not make, stays as it was.
TEST(Animate, KeepsATableForEachMovieAndLeavesOtherFilesAlone) {
    TimedNight night(2);
    fixtures::writeText(night.folder / "night.csv", "precious\n");
    for (const char* movie : {"night.mp4", "night.gif"}) {
        const CommandRun run =
            night.run({"--animate", (night.folder / movie).string(), "--size", "64"});
        ASSERT_EQ(run.status, 0) << run.err;
    }
    EXPECT_EQ(fixtures::readText(night.folder / "night.csv"), "precious\n");
    for (const char* table : {"night.mp4.csv", "night.gif.csv"}) {
        EXPECT_EQ(night.table(table).size(), 3u) << table;
    }
}

// Adding the next frames to a night costs only those frames: the others' results, and where
// they put each frame, come from their records.
TEST(Animate, ReusesTheFramesOfAnEarlierRun) {
    TimedNight night(2);
    const std::vector<std::string> options = {"--animate", (night.folder / "night.webm").string(),
                                              "--size", "96", "--skip-existing"};
    ASSERT_EQ(night.run(options).status, 0);
    night.add('b', 2);
    const CommandRun again = night.run(options);
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.out.find("1 of 3 files composed, 0 failed, 2 skipped"), std::string::npos)
        << again.out;
    EXPECT_EQ(framesOf(night.folder / "night.webm"), 3);
    const auto rows = night.table("night.webm.csv");
    ASSERT_EQ(rows.size(), 4u);
    for (std::size_t i = 1; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i][1], night.files[i - 1]);
        EXPECT_NEAR(std::stod(rows[i][5]), 80, 0.5) << "the radius of frame " << i;
    }
}

// Close-ups of a prominence over an arc of the limb, moved by known amounts under changing
// seeing: each is placed on the first by the picture itself, to a fifth of a pixel, and the
// movie cut to what all of them show.
TEST(Animate, AlignsCloseUpsOnTheFirstFrame) {
    fixtures::TempFolder folder;
    const double shifts[][2] = {{0, 0},         {23.4, -11.7}, {-41.2, 8.9}, {6.6, 37.1},
                                {-17.8, -33.3}, {48.5, 19.25}, {-3.1, -47.6}};
    const double seeing[] = {1.5, 3.8, 2.4, 3.1, 1.9, 4.0, 2.7};
    std::vector<std::string> arguments;
    for (int i = 0; i < 7; ++i) {
        const fixtures::SunScene scene =
            fixtures::closeUp(shifts[i][0], shifts[i][1], seeing[i], 52000 * (0.02 + 0.013 * i),
                              static_cast<unsigned>(i + 1));
        char name[64];
        std::snprintf(name, sizeof name, "Prom_2024-08-05T10:%02d:30Z.tif", 10 + i);
        arguments.push_back((folder / name).string());
        fixtures::writeGrayTiff(arguments.back(), scene.width, scene.height, 16,
                                fixtures::syntheticSun(scene));
    }
    for (const char* option : {"--align", "image", "--format", "png", "--camera-bit", "12"}) {
        arguments.push_back(option);
    }
    arguments.push_back("--animate");
    arguments.push_back((folder / "prominence.webm").string());
    const CommandRun run = compose(folder.path(), arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    // The movie shows the part of the first frame that every frame covers once moved onto it,
    // never a band the shift uncovered: x from 41.2 to 1023 - 48.5, y from 47.6 to 767 - 37.1.
    int frames = 0;
    const fixtures::MovieFacts facts =
        fixtures::readMovie(folder / "prominence.webm", [&](const Bitmap32& frame) {
            ++frames;
            for (const int x : {0, frame.width() - 1}) {
                double sum = 0, squares = 0;
                for (int y = 0; y < frame.height(); ++y) {
                    const double level = greenOf(frame.pixel(x, y));
                    sum += level;
                    squares += level * level;
                }
                const double mean = sum / frame.height();
                EXPECT_GT(std::sqrt(squares / frame.height() - mean * mean), 5)
                    << "column " << x << " of frame " << frames << " is flat";
            }
        });
    EXPECT_EQ(frames, 7);
    EXPECT_NEAR(facts.width, 933, 1);
    EXPECT_NEAR(facts.height, 683, 1);
    EXPECT_NE(run.out.find(std::to_string(facts.width) + " x " + std::to_string(facts.height) +
                           " pixels"),
              std::string::npos)
        << run.out;

    std::ifstream table(folder / "prominence.webm.csv");
    std::string line;
    std::getline(table, line);
    double squares = 0;
    for (int i = 0; std::getline(table, line); ++i) {
        std::vector<std::string> fields;
        std::stringstream split(line);
        for (std::string field; std::getline(split, field, ',');) {
            fields.push_back(field);
        }
        ASSERT_GE(fields.size(), 12u) << line;
        EXPECT_EQ(fields[10], "image");
        // The table says how far each frame was moved: back by its shift from the first.
        const double errorX = -std::stod(fields[8]) - (shifts[i][0] - shifts[0][0]);
        const double errorY = -std::stod(fields[9]) - (shifts[i][1] - shifts[0][1]);
        squares += errorX * errorX + errorY * errorY;
    }
    EXPECT_LE(std::sqrt(squares / 7), 0.2);
}

}  // namespace
}  // namespace pyrelume

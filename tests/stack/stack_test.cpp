/*
 * Stacks synthetic videos whose sharp truth is known and judges the result by its error against
 * that truth. Each file-based test writes a SER video into its own folder, opens it with
 * SerReader, wraps the reader as VideoFrames and passes that to stackVideo. The refusal test needs
 * no files: it builds its frames in memory and checks which fault is thrown.
 */
#include "stack/stack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>

#include "seeing_video.h"
#include "ser_writer.h"
#include "video/ser_reader.h"

namespace pyrelume {
namespace {

namespace fs = std::filesystem;

// The callbacks hold the reader by reference, so it must outlive the returned frames.
VideoFrames framesOf(const SerReader& reader) {
    return {reader.frameCount(), [&](int i) { return reader.readFrame(i); },
            [&](int i) { return reader.frameTime(i); }};
}

class StackTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A parameterised test's name holds a '/', which must not make a folder of its own.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '-');
        // The process id and the test's name keep tests that run at the same time out of each
        // other's folders.
        folder_ =
            fs::temp_directory_path() / ("stack-test-" + std::to_string(::getpid()) + "-" + name);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path folder_;
};

struct Scene {
    const char* name;
    fixtures::SeeingVideoPlan plan;
};

// GoogleTest finds this overload by the argument's namespace and uses it to show the parameter by
// name.
void PrintTo(const Scene& scene, std::ostream* out) {
    *out << scene.name;
}

class StackSceneTest : public StackTest, public ::testing::WithParamInterface<Scene> {};

// Against a whole-frame stacker's best and the best single frames, on a full disk and on a
// close-up through the same air: the points must undo the warp the whole frames cannot.
TEST_P(StackSceneTest, BeatsTheWholeFrameStackerAndTheBestFrame) {
    const Scene& scene = GetParam();
    const fs::path path = folder_ / "seeing.ser";
    const fixtures::SeeingVideo truth = fixtures::writeSeeingVideo(path, scene.plan);
    const SerReader reader(path);
    const StackedVideo stacked = stackVideo(framesOf(reader), {}, 2);
    const double error = fixtures::errorAgainstTruth(stacked.image, truth);
    const fixtures::BaselineErrors baseline = fixtures::baselineErrors(path, truth);
    std::cout << scene.name << ": stack " << error << ", whole frames " << baseline.wholeFrame
              << " (best " << baseline.wholeFramePercent << " %), best frame " << baseline.bestFrame
              << "; " << stacked.points.size() << " points, " << stacked.framesUsed
              << " frames used, " << stacked.shiftsFailed << " of " << stacked.shiftsMeasured
              << " shifts failed\n";
    // Both limits are ratios, so they hold whatever the scene's contrast: with a whole-frame error
    // of 0.010 the stack may reach 0.007 at most.
    EXPECT_LE(error, 0.7 * baseline.wholeFrame);
    EXPECT_LE(error, 0.5 * baseline.bestFrame);
    EXPECT_FALSE(stacked.points.empty());
    // Fewer than one shift in five may fail. The product avoids integer division, and with no
    // shift measured the check fails, since 0 is not less than 0.
    EXPECT_LT(stacked.shiftsFailed * 5, stacked.shiftsMeasured);
    // The result's moment lies within the video's.
    ASSERT_TRUE(stacked.middle);
    EXPECT_GE(*stacked.middle, *reader.frameTime(0));
    EXPECT_LE(*stacked.middle, *reader.frameTime(reader.frameCount() - 1));
    if (scene.plan.fullDisk) {
        // No point in empty sky: each patch holds disk or prominence (the sky is 0.02).
        const int n = truth.size;
        const int half = StackSettings{}.pointSize / 2;
        for (const AlignmentPoint& point : stacked.points) {
            float brightest = 0;
            // The patch is half open, pointSize samples along each side. The truth is indexed
            // directly, so this relies on each patch lying within the frame.
            for (int y = point.y - half; y < point.y + half; ++y) {
                for (int x = point.x - half; x < point.x + half; ++x) {
                    brightest = std::max(brightest, truth.truth[std::size_t(y) * n + x]);
                }
            }
            EXPECT_GT(brightest, 0.03f) << point.x << ", " << point.y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, StackSceneTest,
    ::testing::Values(Scene{"full disk", {.frames = 48, .seed = 3}},
                      Scene{"close-up", {.size = 192, .frames = 48, .seed = 4, .fullDisk = false}}),
    [](const auto& info) {
        // GoogleTest allows only letters, digits and underscores in these names, so the space and
        // the hyphen of the scene names cannot be used.
        return std::string(info.param.name) == "full disk" ? "FullDisk" : "CloseUp";
    });

TEST_F(StackTest, LeavesOutAFrameThatCannotBeRead) {
    const fs::path path = folder_ / "seeing.ser";
    fixtures::writeSeeingVideo(path, {.size = 128, .frames = 16, .seed = 5});
    const SerReader reader(path);
    VideoFrames frames = framesOf(reader);
    // The original reader is copied first; a lambda that called frames.read would call itself once
    // it is assigned there.
    const auto read = frames.read;
    frames.read = [&](int i) {
        // Frames 1, 5, 9 and 13 of the 16 fail, which leaves the 12 expected below.
        if (i % 4 == 1) {
            throw SerError(SerFault::ReadFailed, "frame cannot be read");
        }
        return read(i);
    };
    const StackedVideo stacked = stackVideo(frames, {.keepPercent = 50});
    EXPECT_EQ(stacked.framesAligned, 12);
    EXPECT_LE(stacked.framesUsed, 12);
    EXPECT_GT(stacked.framesUsed, 0);
    EXPECT_FALSE(stacked.points.empty());
    EXPECT_EQ(stacked.image.width(), 128);
}

// A gray scene seen through a Bayer mosaic stacks into the same picture in each colour as the
// mono video of the same samples does in gray.
TEST_F(StackTest, StacksColourFramesAsTheirGrayTwins) {
    const fs::path mono = folder_ / "mono.ser";
    fixtures::writeSeeingVideo(mono, {.size = 128, .frames = 12, .seed = 6});
    const SerReader monoReader(mono);
    const fs::path bayer = folder_ / "bayer.ser";
    {
        // The raw samples are copied unchanged and only the header's colour code differs, so any
        // difference between the stacks comes from how colour is handled. The inner scope ends the
        // writer before the file is opened for reading.
        fixtures::SerWriter writer(
            bayer, {.width = 128, .height = 128, .colourId = 8, .declaredDepth = 12});
        for (int i = 0; i < monoReader.frameCount(); ++i) {
            writer.append(monoReader.readRawFrame(i));
        }
        writer.finish();
    }
    const SerReader bayerReader(bayer);
    const StackedVideo gray = stackVideo(framesOf(monoReader), {}, 2);
    const StackedVideo colour = stackVideo(framesOf(bayerReader), {}, 2);
    ASSERT_EQ(colour.image.channels(), 3);
    // Points are expected to be placed alike for both videos, otherwise the samples would be
    // compared across different warps.
    EXPECT_EQ(colour.points.size(), gray.points.size());
    double worst = 0;
    double sum = 0;
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 128; ++x) {
            for (int c = 0; c < 3; ++c) {
                const double difference =
                    std::abs(colour.image.sample(x, y, c) - gray.image.sample(x, y));
                worst = std::max(worst, difference);
                sum += difference;
            }
        }
    }
    // Interpolating the missing colours makes small differences unavoidable. The mean may reach
    // about 0.5 % of full scale and a single sample about 4.6 %, so a local fault shows even when
    // the mean stays low.
    EXPECT_LT(sum / (128 * 128 * 3), 300);  // of 65535
    EXPECT_LT(worst, 3000) << worst;
}

TEST(Stack, RefusesWhatCannotBeStackedWithItsReason) {
    // Gives a reader that returns the same flat frame for whatever index it is asked.
    const auto frameOf = [](int size, int channels) {
        return [=](int) { return Image16(size, size, channels, 1000); };
    };
    struct Refusal {
        const char* name;
        VideoFrames frames;
        StackFault fault;
    };
    // The uneven video changes from one channel to three at its last frame, so checking the first
    // frames alone would miss it. In the unreadable one each read throws SerError, which must come
    // out as a StackError: the loop below catches nothing else.
    const std::vector<Refusal> refusals = {
        {"no frames", {0, frameOf(128, 1)}, StackFault::NoFrames},
        {"too small", {3, frameOf(40, 1)}, StackFault::TooSmall},
        {"uneven",
         {3, [](int i) { return Image16(128, 128, i == 2 ? 3 : 1, 1000); }},
         StackFault::UnevenFrames},
        {"unreadable",
         {3, [](int) -> Image16 { throw SerError(SerFault::ReadFailed, "gone"); }},
         StackFault::NoUsableFrame},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        try {
            stackVideo(r.frames, {});
            // Reached only when nothing was thrown. It records the failure without leaving the
            // loop, so the other cases still run.
            ADD_FAILURE() << "stacked";
        } catch (const StackError& error) {
            EXPECT_EQ(error.fault(), r.fault) << error.what();
        }
    }
}

}  // namespace
}  // namespace pyrelume

/*
 * Writes SER videos with the fixtures' writer, reads them back with SerReader and compares
 * samples, depth, times and reported quirks with what went in. Frames and timestamps are computed
 * by small helpers, so a test gets its expected values by repeating the call instead of storing
 * data. A file has to be finished and closed before a reader opens it, and the file tests work in
 * a folder that is emptied before and removed after each of them. Files that are no usable video
 * must make the reader's constructor throw a SerError with the matching fault.
 */
#include "video/ser_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

#include "ser_writer.h"

namespace pyrelume {
namespace {

namespace fs = std::filesystem;
using fixtures::SerLayout;
using fixtures::SerWriter;

class SerReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name is part of the path, so tests of this fixture running in separate
        // processes do not delete each other's files.
        folder_ =
            fs::temp_directory_path() /
            ("ser-reader-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was broken off never reached TearDown; its leftovers go first, so that each
        // test starts with an empty folder.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }
    fs::path file(const std::string& name) const { return folder_ / name; }

    fs::path folder_;
};

// A frame of 12-bit samples with a gentle slope and fine texture, as a picture has: its byte
// order is plain to see, while the same bytes the other way round jump about.
std::vector<std::uint16_t> pictureFrame(int width, int height, int planes, int frame,
                                        unsigned largest = 4095) {
    std::vector<std::uint16_t> samples(static_cast<std::size_t>(width) * height * planes);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < planes; ++c) {
                // In frame 0 a row starts 600, 622 (0x0258, 0x026E); with the bytes swapped that
                // is 22530, 28162, a jump no smooth picture has. The frame number counts only
                // modulo 5: neighbouring frames differ in their texture, while frames 0 and 5 are
                // the same.
                const unsigned value = 600 + 20 * x + 9 * y + 3 * c + (x * 7 + y * 3 + frame) % 5;
                // Planes are interleaved pixel by pixel, and c is the place in the file: for a BGR
                // file plane 0 is blue.
                samples[(static_cast<std::size_t>(y) * width + x) * planes + c] =
                    static_cast<std::uint16_t>(std::min(value, largest));
            }
        }
    }
    return samples;
}

// The default step of 100000 ticks is 10 ms, as a tick is 100 ns; the pitfall test counts on this
// when it expects frame 1 at kStart + 10 ms.
std::vector<std::int64_t> ticksFrom(std::int64_t first, int count, std::int64_t step = 100000) {
    std::vector<std::int64_t> ticks;
    for (int i = 0; i < count; ++i) {
        ticks.push_back(first + i * step);
    }
    return ticks;
}

// 2024-08-05T09:40:30Z.
const VideoTime kStart = VideoTime(std::chrono::milliseconds(1722850830000));

// One way a file's header or trailer departs from its data, with what the reader should make of
// it. The layout holds what the header claims; framesWritten, stamps and cutBytes say what the
// file really gets.
struct PitfallCase {
    const char* name;
    SerLayout layout;
    int framesWritten;
    int stamps;  // timestamps in the trailer
    bool shuffleStamps;
    // Bytes taken off the end of the file. A 40 x 24 frame of 16-bit samples has 1920 bytes, so a
    // cut of 100 spoils the fifth frame and leaves four to read.
    std::size_t cutBytes;
    int framesRead;
    int bitsUsed;
    // Compared as a vector, so the order counts too: it must be the order in which the reader
    // reports them.
    std::vector<SerQuirk> quirks;
};

// Whatever the header claims, the raw frames must equal the samples written; the quirks only tell
// where the header was overruled. A new pitfall needs just a row in the table, with 0 stamps also
// expecting TimestampsMissing.
TEST_F(SerReaderTest, ReadsEveryPitfallAsTheDataReallyIs) {
    using Q = SerQuirk;
    const std::vector<PitfallCase> cases = {
        {"plain", {.width = 40, .height = 24, .declaredDepth = 12}, 5, 5, false, 0, 5, 12, {}},
        {"flag0 little",
         {.width = 40, .height = 24, .declaredDepth = 12, .littleEndianFlag = 0},
         5,
         5,
         false,
         0,
         5,
         12,
         {Q::ByteOrderAgainstFlag}},
        {"flag1 big",
         {.width = 40, .height = 24, .declaredDepth = 12, .bigEndianSamples = true},
         5,
         5,
         false,
         0,
         5,
         12,
         {Q::ByteOrderAgainstFlag}},
        {"flag0 big",
         {.width = 40,
          .height = 24,
          .declaredDepth = 12,
          .littleEndianFlag = 0,
          .bigEndianSamples = true},
         5,
         5,
         false,
         0,
         5,
         12,
         {}},
        {"16 declared for 12",
         {.width = 40, .height = 24, .declaredDepth = 16},
         5,
         5,
         false,
         0,
         5,
         12,
         {Q::DepthAgainstHeader}},
        {"count 0",
         {.width = 40, .height = 24, .declaredDepth = 12, .declaredFrames = 0},
         5,
         5,
         false,
         0,
         5,
         12,
         {Q::FrameCountFromSize}},
        {"count too large",
         {.width = 40, .height = 24, .declaredDepth = 12, .declaredFrames = 9},
         5,
         0,
         false,
         0,
         5,
         12,
         {Q::FrameCountFromSize, Q::TimestampsMissing}},
        {"last frame cut",
         {.width = 40, .height = 24, .declaredDepth = 12},
         5,
         0,
         false,
         100,
         4,
         12,
         {Q::FrameCountFromSize, Q::LastFrameCut, Q::TimestampsMissing}},
        {"no trailer",
         {.width = 40, .height = 24, .declaredDepth = 12},
         5,
         0,
         false,
         0,
         5,
         12,
         {Q::TimestampsMissing}},
        {"short trailer",
         {.width = 40, .height = 24, .declaredDepth = 12},
         5,
         3,
         false,
         0,
         5,
         12,
         {Q::TimestampsShort}},
        {"trailer out of order",
         {.width = 40, .height = 24, .declaredDepth = 12},
         5,
         5,
         true,
         0,
         5,
         12,
         {Q::TimestampsOutOfOrder}},
    };
    for (const PitfallCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = file("video.ser");
        {
            // The writer lives in a block of its own, so it is gone before the reader opens the
            // file. Each case writes to the same path again.
            SerWriter writer(path, c.layout);
            for (int i = 0; i < c.framesWritten; ++i) {
                writer.append(pictureFrame(c.layout.width, c.layout.height, 1, i));
            }
            std::vector<std::int64_t> ticks = ticksFrom(serTicksOf(kStart), c.stamps);
            if (c.shuffleStamps) {
                // The stamps then run 0, 3, 2, 1, 4 steps from the start. A shuffled case needs at
                // least four of them.
                std::swap(ticks[1], ticks[3]);
            }
            writer.finish(ticks, c.cutBytes);
        }
        const SerReader reader(path);
        EXPECT_EQ(reader.frameCount(), c.framesRead);
        EXPECT_EQ(reader.layout().bitsUsed, c.bitsUsed);
        EXPECT_EQ(reader.quirks(), c.quirks);
        for (int i = 0; i < reader.frameCount(); ++i) {
            // The expected frame is the same for both byte orders, so a reader that trusted a
            // wrong flag would fail here and not only in its quirks.
            EXPECT_EQ(reader.readRawFrame(i), pictureFrame(c.layout.width, c.layout.height, 1, i))
                << "frame " << i;
        }
        // The brightest 12-bit sample fills the 16 bits of the frame read.
        const std::vector<std::uint16_t> raw = reader.readRawFrame(0);
        const Image16 frame = reader.readFrame(0);
        const auto brightest = std::max_element(raw.begin(), raw.end()) - raw.begin();
        // Scales 0..4095 to 0..65535, rounded to the nearest by adding half the divisor. The
        // brightest sample here is 1589, which gives 25430; 4095 would give 65535. The products
        // stay within 32 bits.
        EXPECT_EQ(frame.samples()[brightest], (raw[brightest] * 65535u + 2047u) / 4095u);
        // Stamps belong to frames from the first on: with three stamps for five frames, frames 0
        // to 2 have a time and 3 and 4 have none. Stamps out of order are still given for all five
        // frames.
        const int timed = c.shuffleStamps ? 5 : std::min(c.stamps, c.framesRead);
        for (int i = 0; i < reader.frameCount(); ++i) {
            EXPECT_EQ(reader.frameTime(i).has_value(), i < timed) << "frame " << i;
        }
        // Shuffled stamps are left out, since frame 1 no longer carries the second stamp.
        if (c.stamps > 1 && !c.shuffleStamps) {
            EXPECT_EQ(reader.frameTime(1), kStart + std::chrono::milliseconds(10));
        }
    }
}

TEST_F(SerReaderTest, ReadsEightBitAndHighAlignedSamples) {
    // 8-bit samples, and 12 bits declared for samples a camera put in the top bits.
    const fs::path eight = file("eight.ser");
    std::vector<std::uint16_t> bytes = pictureFrame(32, 16, 1, 0, 255);
    fixtures::writeSer(eight, {.width = 32, .height = 16, .declaredDepth = 8}, {bytes, bytes});
    const SerReader eightReader(eight);
    EXPECT_EQ(eightReader.readRawFrame(1), bytes);
    EXPECT_EQ(eightReader.readFrame(0).sourceBits(), 8);
    // Multiplying by 257 repeats the byte in both halves of the 16 bits, so 255 becomes 65535 and
    // full scale stays full scale. Pixel (31, 15) is the last of the frame, hence back().
    EXPECT_EQ(eightReader.readFrame(0).sample(31, 15), bytes.back() * 257);

    const fs::path high = file("high.ser");
    std::vector<std::uint16_t> shifted = pictureFrame(32, 16, 1, 0);
    for (std::uint16_t& value : shifted) {
        // The smallest sample, 600, becomes 9600, more than the 4095 that 12 bits can hold, so the
        // data itself contradicts the declared depth.
        value = static_cast<std::uint16_t>(value << 4);
    }
    fixtures::writeSer(high, {.width = 32, .height = 16, .declaredDepth = 12}, {shifted});
    const SerReader highReader(high);
    EXPECT_EQ(highReader.layout().bitsUsed, 16);
    EXPECT_EQ(highReader.quirks(),
              (std::vector{SerQuirk::TimestampsMissing, SerQuirk::DepthAgainstHeader}));
    // With 16 bits in use nothing is left to scale: the frame holds the samples as they were
    // written.
    EXPECT_EQ(highReader.readFrame(0).sample(5, 5), shifted[5 * 32 + 5]);
}

// The layout sets no observer, so the name expected below is the one the fixtures' writer puts
// into the header.
TEST_F(SerReaderTest, TurnsBgrIntoRgbAndKeepsItsHeaderWords) {
    const fs::path path = file("bgr.ser");
    std::vector<std::uint16_t> bgr = pictureFrame(16, 8, 3, 0);
    for (std::uint16_t& value : bgr) {
        // The samples run from 30000 to below 48700: they fit into 16 bits and are too large for a
        // smaller depth to be taken for the real one.
        value = static_cast<std::uint16_t>(value * 50);  // 16 bits, as declared
    }
    fixtures::writeSer(path, {.width = 16, .height = 8, .colourId = 101, .declaredDepth = 16},
                       {bgr});
    const SerReader reader(path);
    EXPECT_EQ(reader.layout().colour, SerColour::Bgr);
    EXPECT_EQ(reader.layout().observer, "fixture");
    const Image16 frame = reader.readFrame(0);
    ASSERT_EQ(frame.channels(), 3);
    // Channel 0 of the frame is red, the third sample of a BGR pixel. At (3, 2) blue is 34000 and
    // red 34300, so planes left in file order would show.
    EXPECT_EQ(frame.sample(3, 2, 0), bgr[(2 * 16 + 3) * 3 + 2]);
    EXPECT_EQ(frame.sample(3, 2, 2), bgr[(2 * 16 + 3) * 3 + 0]);
}

// One const reader is shared by eight threads without a lock around it, so readRawFrame must not
// let calls disturb each other, for instance through a common file position.
TEST_F(SerReaderTest, ReadsFramesFromSeveralThreadsAtOnce) {
    const fs::path path = file("threads.ser");
    std::vector<std::vector<std::uint16_t>> frames;
    for (int i = 0; i < 8; ++i) {
        frames.push_back(pictureFrame(24, 24, 1, i));
    }
    fixtures::writeSer(path, {.width = 24, .height = 24, .declaredDepth = 12}, frames);
    const SerReader reader(path);
    // Sized before the threads start: each writes only its own element, and the vector never
    // reallocates under them.
    std::vector<std::vector<std::uint16_t>> read(frames.size());
    {
        // The jthreads join when this block ends, so the comparison below sees all the reads
        // finished.
        std::vector<std::jthread> threads;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            // The index is captured by value, because i moves on while the thread runs.
            threads.emplace_back([&, i] { read[i] = reader.readRawFrame(static_cast<int>(i)); });
        }
    }
    EXPECT_EQ(read, frames);
}

TEST_F(SerReaderTest, RefusesWhatIsNoVideoWithItsReason) {
    struct Refusal {
        const char* name;
        SerLayout layout;
        int frames;
        SerFault fault;
    };
    // Two of the BadSize cases have no frames either, so they also fix the order of the checks:
    // the size is judged before the frame count.
    const std::vector<Refusal> refusals = {
        {"zero width", {.width = 0, .height = 8}, 1, SerFault::BadSize},
        {"negative height", {.width = 8, .height = -8}, 0, SerFault::BadSize},
        {"absurd size", {.width = 2000000, .height = 2000000}, 0, SerFault::BadSize},
        {"CMY Bayer", {.width = 8, .height = 8, .colourId = 16}, 1, SerFault::UnknownColour},
        {"depth 0", {.width = 8, .height = 8, .declaredDepth = 0}, 1, SerFault::BadDepth},
        {"depth 17", {.width = 8, .height = 8, .declaredDepth = 17}, 1, SerFault::BadDepth},
        {"no frames", {.width = 8, .height = 8}, 0, SerFault::NoFrames},
    };
    const fs::path path = file("bad.ser");
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        {
            SerWriter writer(path, r.layout);
            for (int i = 0; i < r.frames; ++i) {
                // 64 samples make one 8 x 8 frame, so the colour and depth cases have a whole
                // frame and can be refused only for their header.
                writer.append(std::vector<std::uint16_t>(64, 7));
            }
            writer.finish();
        }
        try {
            SerReader reader(path);
            // Reached only if the constructor did not throw. The failure is not fatal, so the
            // remaining cases still run.
            ADD_FAILURE() << "read";
        } catch (const SerError& error) {
            EXPECT_EQ(error.fault(), r.fault) << error.what();
        }
    }
    // Only the beginning of the SER signature, and far shorter than the 178-byte header. The
    // temporary stream closes at the end of the statement, so the file is complete when it is
    // read.
    std::ofstream(file("text.ser")) << "LUCAM-REC";
    // Long enough for a whole header, so this one must fail by its signature and not by its
    // length.
    std::ofstream(file("other.ser")) << std::string(400, 'x');
    const std::vector<std::pair<fs::path, SerFault>> files = {
        {file("missing.ser"), SerFault::CannotOpen},
        {folder_, SerFault::CannotOpen},
        {file("text.ser"), SerFault::NotSer},
        {file("other.ser"), SerFault::NotSer},
    };
    for (const auto& [name, fault] : files) {
        try {
            SerReader reader(name);
            ADD_FAILURE() << name << " read";
        } catch (const SerError& error) {
            EXPECT_EQ(error.fault(), fault) << error.what();
        }
    }
}

// Zero, negative and far too large ticks must give no time instead of a wrong one. INT64_MAX ticks
// of 100 ns are about 29,000 years, beyond any real capture.
TEST(SerTicks, RoundTripAndRefuseImpossibleTimes) {
    EXPECT_EQ(timeOfSerTicks(serTicksOf(kStart)), kStart);
    EXPECT_EQ(timeOfSerTicks(0), std::nullopt);
    EXPECT_EQ(timeOfSerTicks(-5), std::nullopt);
    EXPECT_EQ(timeOfSerTicks(INT64_MAX), std::nullopt);
}

}  // namespace
}  // namespace pyrelume

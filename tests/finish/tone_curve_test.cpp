/*
 * Checks tone curves along their whole path: text is parsed into a curve, the curve becomes a
 * table with one output for each 16-bit level, and the table is applied to a picture's samples.
 * Text and files must read back to the same curve. Faulty input must raise ToneCurveError with a
 * message that names the fault, so the tests look for a fragment of it.
 */
#include "finish/tone_curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "fixture_files.h"

namespace pyrelume {
namespace {

// Rising points make a table that never falls, over every one of its 65,536 levels, and passes
// through each point; the smooth shape's cubic pieces must not overshoot between steep and flat
// stretches, where a plain cubic spline would.
TEST(ToneCurve, RisingPointsMakeATableThatNeverFalls) {
    // The third curve climbs with slope 6, then 0.5, then about 0.013, which tempts a smooth curve
    // to overshoot. The fifth has level stretches, so equal neighbours in the table are allowed.
    const char* const curves[] = {
        "0,0 1,1",
        "0,0 0.25,0.35 1,1",
        "0,0 0.1,0.6 0.12,0.61 0.9,0.62 1,1",
        "0.05,0 0.3,0.02 0.31,0.9 1,1",
        "0,0.2 0.5,0.2 0.51,0.8 1,0.8",
        "straight:0,0 0.1,0.6 0.12,0.61 1,1",
        "gamma:0.4",
        "gamma:3",
    };
    for (const char* text : curves) {
        SCOPED_TRACE(text);
        const ToneCurve curve = parseToneCurve(text);
        const std::vector<std::uint16_t> table = toneTable(curve);
        // Fatal, because the loops below index the table up to level 65535.
        ASSERT_EQ(table.size(), 65536u);
        for (std::size_t level = 1; level < table.size(); ++level) {
            ASSERT_LE(table[level - 1], table[level]) << "level " << level;
        }
        for (const CurvePoint& point : curve.points) {
            // An input of 0.25 falls on level 16384, where an output of 0.35 asks for about 22937.
            // The tolerance of 1 absorbs rounding of both the level and the entry.
            const auto level = static_cast<std::size_t>(std::lround(point.in * 65535));
            EXPECT_NEAR(table[level], point.out * 65535, 1.0) << point.in;
        }
    }
}

TEST(ToneCurve, ShapesGiveTheirOwnLevels) {
    // Halfway between two points a straight segment lies halfway; before the first point and
    // after the last the ends' levels hold; gamma is the window's level^(1 / gamma).
    const std::vector<std::uint16_t> straight =
        toneTable(parseToneCurve("straight:0.2,0.1 0.6,0.5"));
    // 0.4 is midway between 0.2 and 0.6, so the output is midway between 0.1 and 0.5.
    EXPECT_EQ(straight[static_cast<std::size_t>(std::lround(0.4 * 65535))],
              std::lround(0.3 * 65535));
    EXPECT_EQ(straight[0], std::lround(0.1 * 65535));
    EXPECT_EQ(straight[65535], std::lround(0.5 * 65535));
    const std::vector<std::uint16_t> gamma = toneTable(parseToneCurve("gamma:0.8"));
    // A gamma of 0.8 means an exponent of 1.25: both ends stay put, while 30000 drops to roughly
    // 24700.
    for (const int level : {0, 1, 1000, 30000, 65535}) {
        EXPECT_EQ(gamma[static_cast<std::size_t>(level)],
                  std::lround(65535 * std::pow(level / 65535.0, 1 / 0.8)));
    }
    // Points on one line make the line itself, whatever the shape.
    const std::vector<std::uint16_t> line = toneTable(parseToneCurve("0,0 0.3,0.3 0.7,0.7 1,1"));
    for (std::size_t level = 0; level < line.size(); level += 997) {
        EXPECT_NEAR(line[level], static_cast<double>(level), 1.0);
    }
}

// The smooth shape is written without a prefix, and decimals must survive in full, as the nine
// digits of 0.123456789 show.
TEST(ToneCurve, TextReadsBackAsWritten) {
    for (const char* text : {"0,0 0.25,0.35 1,1", "straight:0,0.1 1,0.9", "gamma:0.8",
                             "0.001,0 0.5,0.123456789 1,1"}) {
        EXPECT_EQ(formatToneCurve(parseToneCurve(text)), text);
    }
    // Extra blanks are not kept in the text, so the parsed curves are compared instead.
    EXPECT_EQ(parseToneCurve("  0,0   1,1 "), parseToneCurve("0,0 1,1"));
}

TEST(ToneCurve, RefusesTextsThatAreNoCurve) {
    // Each text is paired with a fragment its message must hold. Inputs must strictly increase, so
    // a repeated 0.5 is refused like a step back, and nan counts as unreadable, not as out of
    // range.
    const std::pair<const char*, const char*> cases[] = {
        {"", "fewer than two points"},
        {"0,0", "fewer than two points"},
        {"0,0 1", "is no point"},
        {"0,0 x,1", "is no point"},
        {"0,0 1,1,1", "is no point"},
        {"0,0 1.5,1", "outside 0..1"},
        {"0,-0.1 1,1", "outside 0..1"},
        {"0.5,0 0.5,1", "does not lie right"},
        {"0.6,0 0.5,1", "does not lie right"},
        {"0,0 nan,1", "is no point"},
        {"gamma:0", "gamma:G"},
        {"gamma:", "gamma:G"},
        {"gamma:1e9", "gamma:G"},
        {"straight:", "fewer than two points"},
    };
    for (const auto& [text, why] : cases) {
        SCOPED_TRACE(text);
        try {
            parseToneCurve(text);
            // Reached only if parsing threw nothing. An exception of another type passes the
            // handler and fails the test too.
            ADD_FAILURE() << "taken";
        } catch (const ToneCurveError& error) {
            EXPECT_NE(std::string(error.what()).find(why), std::string::npos) << error.what();
        }
    }
}

TEST(ToneCurve, FileHoldsTheCurveAndSaysWhatIsWrongWithIt) {
    fixtures::TempFolder folder;
    const std::string path = (folder / "s.curve").string();
    const ToneCurve curve = parseToneCurve("straight:0,0 0.4,0.6 1,1");
    writeToneCurveFile(path, curve);
    EXPECT_EQ(readToneCurveFile(path), curve);

    // The bytes are streamed as a C string, so writing stops at the first NUL.
    const std::pair<const char*, const char*> faults[] = {
        {"# a comment only\n\n", "holds no curve"},
        {"0,0 2,2\n", "outside 0..1"},
        {"\x89PNG\r\n\x1a\n\0\0", "is no point"},
    };
    for (const auto& [bytes, why] : faults) {
        // The temporary stream closes at the end of this statement, so the file is complete before
        // it is read. Binary mode keeps the line ends as given, and opening replaces the previous
        // content.
        std::ofstream(path, std::ios::binary) << bytes;
        try {
            readToneCurveFile(path);
            ADD_FAILURE() << "taken: " << bytes;
        } catch (const ToneCurveError& error) {
            EXPECT_NE(std::string(error.what()).find(why), std::string::npos) << error.what();
        }
    }
    // A file that does not exist must raise the same error type as a faulty one.
    EXPECT_THROW(readToneCurveFile((folder / "none.curve").string()), ToneCurveError);
}

TEST(ToneCurve, TableMapsEverySample) {
    // Three pixels of three channels make the nine samples copied in below.
    Image16 picture(3, 1, 3);
    const std::uint16_t samples[] = {0, 1, 2, 100, 40000, 65535, 7, 8, 9};
    std::copy(std::begin(samples), std::end(samples), picture.samples().begin());
    std::vector<std::uint16_t> table(65536);
    for (std::size_t i = 0; i < table.size(); ++i) {
        // The inverting table gives every level its own output, 40000 becoming 25535, so a skipped
        // or misplaced sample shows.
        table[i] = static_cast<std::uint16_t>(65535 - i);
    }
    applyToneTable(picture, table);
    for (std::size_t i = 0; i < std::size(samples); ++i) {
        EXPECT_EQ(picture.samples()[i], 65535 - samples[i]);
    }
}

}  // namespace
}  // namespace pyrelume

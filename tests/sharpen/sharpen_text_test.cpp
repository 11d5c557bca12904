#include "sharpen/sharpen_text.h"

#include <gtest/gtest.h>

#include <optional>

namespace pyrelume {
namespace {

// A sigma alone leaves the count to the deconvolution, and is written back alone.
TEST(SharpenText, ReadsLucyRichardson) {
    struct Case {
        const char* text;
        float sigma;
        std::optional<int> iterations;
    };
    for (const Case c : {Case{"2", 2, std::nullopt}, Case{"1.5:80", 1.5f, 80}, Case{"20:1", 20, 1},
                         Case{"0.01:500", 0.01f, 500}}) {
        const LucyRichardson settings = parseLucyRichardson(c.text);
        EXPECT_EQ(settings.sigma, c.sigma) << c.text;
        EXPECT_EQ(settings.iterations, c.iterations) << c.text;
        EXPECT_EQ(formatLucyRichardson(settings), c.text);
    }
}

TEST(SharpenText, DescribesTheChosenCounts) {
    struct Case {
        std::vector<int> counts;
        const char* text;
    };
    for (const Case& c : {Case{{}, ""}, Case{{1}, "R-L 1 iteration"}, Case{{0}, "R-L 0 iterations"},
                          Case{{87, 90, 85}, "R-L 87/90/85 iterations"}}) {
        EXPECT_EQ(describeChosenIterations(c.counts), c.text);
    }
}

TEST(SharpenText, ReadsUnsharpMasks) {
    const std::vector<UnsharpMask> masks = parseUnsharpMasks("1:0.5;3.5:2:0.1;20:0:1");
    ASSERT_EQ(masks.size(), 3u);
    EXPECT_EQ(masks[0].sigma, 1);
    EXPECT_EQ(masks[0].amount, 0.5f);
    EXPECT_EQ(masks[0].threshold, 0);
    EXPECT_EQ(masks[1].sigma, 3.5f);
    EXPECT_EQ(masks[1].amount, 2);
    EXPECT_EQ(masks[1].threshold, 0.1f);
    EXPECT_EQ(masks[2].threshold, 1);
    EXPECT_EQ(formatUnsharpMasks(masks), "1:0.5;3.5:2:0.1;20:0:1");
    EXPECT_TRUE(parseUnsharpMasks("").empty());
}

TEST(SharpenText, RefusesValuesOutOfRangeOrNotNumbers) {
    for (const char* text : {"0", "-1", "20.001", "nan", "inf", "", "x", "2:0", "2:501", "2:-3",
                             "2:1.5", "2:", "2:30:1", " 2", "2 ", "1e999"}) {
        EXPECT_THROW(parseLucyRichardson(text), SharpenValueError) << text;
    }
    for (const char* text :
         {"2", "0:1", "21:1", "2:-0.1", "2:x", "2:1:1.5", "2:1:-0.1", "2:1:0.5:1", ":1", "2:nan"}) {
        EXPECT_THROW(parseUnsharpMask(text), SharpenValueError) << text;
    }
    EXPECT_THROW(parseUnsharpMasks("1:1;;2:1"), SharpenValueError);
}

TEST(SharpenText, MessagesNameTheRuleAndTheValue) {
    try {
        parseLucyRichardson("2:900");
        FAIL();
    } catch (const SharpenValueError& error) {
        EXPECT_STREQ(error.what(), "iterations must be a whole number from 1 to 500, not \"900\"");
    }
    try {
        parseUnsharpMask("25:1");
        FAIL();
    } catch (const SharpenValueError& error) {
        EXPECT_STREQ(error.what(), "sigma must be more than 0 and at most 20, not \"25\"");
    }
}

}  // namespace
}  // namespace pyrelume

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "sharpen/sharpen.h"

namespace pyrelume {
namespace {

Image16 colourFrame() {
    Image16 image(23, 17, 3);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            for (int c = 0; c < 3; ++c) {
                const bool spot = (x - 11) * (x - 11) + (y - 8) * (y - 8) < 20;
                image.row(y)[x * 3 + c] =
                    static_cast<std::uint16_t>((spot ? 60000 : 2000) + 997 * c + (x * y) % 50);
            }
        }
    }
    return image;
}

// Each channel is sharpened on its own, as a gray frame of that channel would be, and the
// result is rounded half up into 0..65535.
TEST(SharpenImage, SharpensEachChannelOnItsOwn) {
    SharpenSettings settings;
    settings.lucyRichardson = LucyRichardson{.sigma = 1, .iterations = 8};
    settings.unsharpMasks = {{.sigma = 1, .amount = 2}};
    Image16 source = colourFrame();
    source.setSourceBits(8);
    const Image16 result = sharpenImage(source, settings, 2).image;
    EXPECT_EQ(result.sourceBits(), 8);
    EXPECT_EQ(result.channels(), 3);
    for (int c = 0; c < 3; ++c) {
        Plane channel(source.width(), source.height());
        for (std::size_t i = 0; i < channel.samples.size(); ++i) {
            channel.samples[i] = source.samples()[i * 3 + c];
        }
        const Plane sharpened = sharpenPlane(channel, settings, 1).plane;
        bool clipped = false;
        for (std::size_t i = 0; i < channel.samples.size(); ++i) {
            const float v = sharpened.samples[i];
            const auto expected = static_cast<std::uint16_t>(v <= 0       ? 0
                                                             : v >= 65535 ? 65535
                                                                          : std::floor(v + 0.5f));
            clipped = clipped || v > 65535 || v < 0;
            ASSERT_EQ(result.samples()[i * 3 + c], expected) << "channel " << c << " at " << i;
        }
        EXPECT_TRUE(clipped) << "the masks overshoot both ends at the spot's edge";
    }
}

TEST(SharpenImage, NothingToDoOrNothingThereGivesTheSourceBack) {
    const Image16 source = colourFrame();
    EXPECT_EQ(sharpenImage(source, {}, 2).image, source);
    SharpenSettings settings;
    settings.lucyRichardson = LucyRichardson{.sigma = 2, .iterations = 3};
    EXPECT_TRUE(sharpenImage(Image16(), settings, 2).image.empty());
    // Smaller than the kernel in both directions.
    const Image16 tiny(2, 1, 1, 40000);
    EXPECT_EQ(sharpenImage(tiny, settings, 2).image, tiny);
}

// A count is reported only where the deconvolution chose it, one for each channel's noise.
TEST(SharpenImage, ReportsTheCountsItChose) {
    struct Case {
        std::optional<LucyRichardson> lucyRichardson;
        std::size_t counts;
    };
    for (const Case& c :
         {Case{LucyRichardson{.sigma = 1}, 3}, Case{LucyRichardson{.sigma = 1, .iterations = 4}, 0},
          Case{std::nullopt, 0}}) {
        const SharpenSettings settings{.lucyRichardson = c.lucyRichardson,
                                       .unsharpMasks = {{.sigma = 1, .amount = 1}}};
        const SharpenedImage result = sharpenImage(colourFrame(), settings, 2);
        ASSERT_EQ(result.chosenIterations.size(), c.counts);
        for (const int count : result.chosenIterations) {
            EXPECT_GE(count, 0);
            EXPECT_LE(count, kLargestAutomaticIterations);
        }
    }
}

// Progress comes after every pass of every channel, counting up to a total known from the
// start: the guard, each iteration (a chosen count at its largest) and each mask.
TEST(SharpenImage, ReportsEachPassUpToItsTotal) {
    struct Case {
        std::optional<LucyRichardson> lucyRichardson;
        bool guard;
        int passesPerChannel;
    };
    for (const Case& c : {Case{LucyRichardson{.sigma = 1, .iterations = 4}, true, 1 + 4 + 1},
                          Case{LucyRichardson{.sigma = 1}, false, kLargestAutomaticIterations + 1},
                          Case{std::nullopt, true, 1 + 1}}) {
        const SharpenSettings settings{.lucyRichardson = c.lucyRichardson,
                                       .unsharpMasks = {{.sigma = 1, .amount = 1}},
                                       .guardBrightEdges = c.guard};
        std::vector<int> done;
        const Image16 result =
            sharpenImage(colourFrame(), settings, 2, [&](const SharpenPasses& passes) {
                EXPECT_EQ(passes.total, 3 * c.passesPerChannel);
                done.push_back(passes.done);
                return true;
            }).image;
        ASSERT_FALSE(done.empty());
        EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
        EXPECT_EQ(std::adjacent_find(done.begin(), done.end()), done.end()) << "a pass told twice";
        EXPECT_EQ(done.back(), 3 * c.passesPerChannel);
        EXPECT_EQ(result, sharpenImage(colourFrame(), settings, 2).image) << "watching changes it";
    }
}

TEST(SharpenImage, StopsAtThePassItIsToldTo) {
    const SharpenSettings settings{.lucyRichardson = LucyRichardson{.sigma = 1, .iterations = 9},
                                   .unsharpMasks = {},
                                   .guardBrightEdges = true};
    int told = 0;
    EXPECT_THROW(sharpenImage(colourFrame(), settings, 2,
                              [&told](const SharpenPasses& passes) {
                                  ++told;
                                  return passes.done < 5;
                              }),
                 SharpenCancelled);
    EXPECT_EQ(told, 5);
}

}  // namespace
}  // namespace pyrelume

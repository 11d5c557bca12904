#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "blurred_truth.h"
#include "image/source16.h"
#include "sharpen/richardson_lucy.h"
#include "sharpen/sharpen.h"

namespace pyrelume {
namespace {

using fixtures::BlurredTruth;
using fixtures::DeconvolutionScene;
using fixtures::SeeingProfile;
using fixtures::Texture;

SharpenedPlane sharpened(const Plane& observed, float sigma, std::optional<int> iterations) {
    const LucyRichardson lucyRichardson{.sigma = sigma, .iterations = iterations};
    return sharpenPlane(observed, {.lucyRichardson = lucyRichardson}, 2);
}

struct BestCount {
    int count = 0;
    double error = std::numeric_limits<double>::infinity();
};

// The fixed count of least error among counts at most a fifth apart (near the best count
// the error changes far less than that). The error falls to a single low, so the scan ends
// once it has risen at two counts in a row.
BestCount bestFixedCount(const BlurredTruth& scene, float sigma) {
    BestCount best;
    int rises = 0;
    for (int count = 1; count <= kLargestAutomaticIterations && rises < 2;
         count = std::max(count + 1, count * 6 / 5)) {
        const double error =
            fixtures::diskError(sharpened(scene.observed, sigma, count).plane, scene);
        rises = error < best.error ? 0 : rises + 1;
        if (error < best.error) {
            best = {count, error};
        }
    }
    return best;
}

// Checks that the count chosen for a frame is within a tenth of the best fixed count's error
// and never above the observation's own; what the frame is goes in the message.
void expectNearTheBestCount(const BlurredTruth& frame, float sigma, const std::string& what) {
    const SharpenedPlane automatic = sharpened(frame.observed, sigma, std::nullopt);
    const double error = fixtures::diskError(automatic.plane, frame);
    const BestCount best = bestFixedCount(frame, sigma);
    SCOPED_TRACE(testing::Message()
                 << what << ": best " << best.count << " (" << best.error << "), chose "
                 << automatic.chosenIterations.value_or(-1) << " (" << error << ")");
    ASSERT_TRUE(automatic.chosenIterations.has_value());
    EXPECT_LE(error, 1.1 * best.error);
    EXPECT_LE(error, fixtures::diskError(frame.observed, frame));
}

std::string describeSeeing(const DeconvolutionScene& scene) {
    std::ostringstream text;
    text << (scene.profile == SeeingProfile::Gaussian ? "Gaussian" : "Moffat") << " seeing "
         << scene.sigma << ", noise " << scene.noise << ", " << scene.cameraBits << "-bit";
    return text.str();
}

std::string realStack(const char* name) {
    return std::string(PYRELUME_SHARED_TESTDATA) + "/real/" + name;
}

// Without a count the deconvolution chooses one near the best fixed count for the frame it
// is given, whatever the texture on the disk (fine at the pixel scale or smooth), the seeing
// (Gaussian as the model, or a Moffat profile that is not), the noise and the camera's depth:
// its error against the sharp truth is within a tenth of the best fixed count's, and never
// above the observation's own.
TEST(RichardsonLucyStop, LandsNearTheBestCountOnFramesOfEveryKind) {
    const std::vector<DeconvolutionScene> scenes = {
        {.texture = Texture::Fine, .sigma = 2, .noise = 0.0015, .cameraBits = 16},
        {.texture = Texture::Fine, .sigma = 1.5, .noise = 0.0005, .cameraBits = 12},
        {.texture = Texture::Fine, .sigma = 3, .noise = 0.005, .cameraBits = 16},
        {.texture = Texture::Fine, .sigma = 0.8, .noise = 0.0015, .cameraBits = 12},
        {.texture = Texture::Fine, .sigma = 2, .noise = 0.0005, .cameraBits = 8},
        {.texture = Texture::Fine,
         .profile = SeeingProfile::Moffat,
         .sigma = 2,
         .beta = 2.5,
         .noise = 0.0015,
         .cameraBits = 16},
        {.texture = Texture::Fine,
         .profile = SeeingProfile::Moffat,
         .sigma = 4,
         .beta = 3,
         .noise = 0.005,
         .cameraBits = 12},
        {.texture = Texture::Smooth, .sigma = 2, .noise = 0.0015, .cameraBits = 16},
        {.texture = Texture::Smooth, .sigma = 1.5, .noise = 0.005, .cameraBits = 8},
        {.texture = Texture::Smooth, .sigma = 3, .noise = 0.0005, .cameraBits = 12},
        {.texture = Texture::Smooth, .sigma = 4, .noise = 0.0015, .cameraBits = 16},
        {.texture = Texture::Smooth,
         .profile = SeeingProfile::Moffat,
         .sigma = 2,
         .beta = 3.5,
         .noise = 0.0015,
         .cameraBits = 8},
        {.texture = Texture::Smooth,
         .profile = SeeingProfile::Moffat,
         .sigma = 1.5,
         .beta = 4.5,
         .noise = 0.0005,
         .cameraBits = 16},
        {.texture = Texture::Smooth,
         .profile = SeeingProfile::Moffat,
         .sigma = 0.8,
         .beta = 3,
         .noise = 0.005,
         .cameraBits = 16},
    };
    for (const DeconvolutionScene& scene : scenes) {
        expectNearTheBestCount(
            fixtures::blurredTruth(scene), static_cast<float>(scene.sigma),
            (scene.texture == Texture::Fine ? "fine texture, " : "smooth texture, ") +
                describeSeeing(scene));
    }
}

// The same on the detail of real stacks: a close-up binned 2 x 2 (which halves its blur and
// noise) is the truth, seen again through a Gaussian seeing, noise and a camera's depth.
TEST(RichardsonLucyStop, LandsNearTheBestCountOnTheDetailOfRealStacks) {
    for (const char* name : {"filament-closeup-stack.png", "flare-closeup-stack.png"}) {
        if (!std::filesystem::exists(realStack(name))) {
            GTEST_SKIP() << "the real stacks are not here";
        }
        const Image16 stack = decodeSource16(realStack(name));
        Plane binned(stack.width() / 2, stack.height() / 2);
        for (int y = 0; y < binned.height; ++y) {
            for (int x = 0; x < binned.width; ++x) {
                binned.row(y)[x] =
                    (stack.sample(2 * x, 2 * y) + stack.sample(2 * x + 1, 2 * y) +
                     stack.sample(2 * x, 2 * y + 1) + stack.sample(2 * x + 1, 2 * y + 1)) /
                    4.0f;
            }
        }
        BlurredTruth frame = fixtures::closeUpTruth(std::move(binned));
        for (const DeconvolutionScene& scene :
             {DeconvolutionScene{.sigma = 1, .noise = 0.0015, .cameraBits = 16},
              DeconvolutionScene{.sigma = 1.5, .noise = 0.005, .cameraBits = 8},
              DeconvolutionScene{.sigma = 2, .noise = 0.005, .cameraBits = 16},
              DeconvolutionScene{.sigma = 3, .noise = 0.005, .cameraBits = 8}}) {
            fixtures::observe(frame, scene);
            expectNearTheBestCount(frame, static_cast<float>(scene.sigma),
                                   std::string(name) + ", " + describeSeeing(scene));
        }
    }
}

// On the real stacks themselves, given the seeing a user would try first, the count is
// neither the least nor the largest, whatever the frame: a full disk with its limb and sky,
// close-ups of a filament and of a flare.
TEST(RichardsonLucyStop, ChoosesAMiddleCountForRealStacks) {
    for (const char* name :
         {"full-disk-stack.png", "filament-closeup-stack.png", "flare-closeup-stack.png"}) {
        if (!std::filesystem::exists(realStack(name))) {
            GTEST_SKIP() << "the real stacks are not here";
        }
        const Image16 stack = decodeSource16(realStack(name));
        const SharpenedImage result =
            sharpenImage(stack, {.lucyRichardson = LucyRichardson{.sigma = 2}}, 2);
        ASSERT_FALSE(result.chosenIterations.empty());
        for (const int count : result.chosenIterations) {
            EXPECT_GT(count, 1) << name;
            EXPECT_LT(count, kLargestAutomaticIterations) << name;
        }
    }
}

}  // namespace
}  // namespace pyrelume

#include "align/phase_correlation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <future>
#include <random>
#include <vector>

#include "limb_window.h"
#include "synthetic_sun.h"

namespace pyrelume {
namespace {

using fixtures::closeUp;
using fixtures::SunScene;

Image16 gray(int width, int height, const std::vector<std::uint16_t>& samples) {
    Image16 image(width, height, 1);
    std::copy(samples.begin(), samples.end(), image.samples().begin());
    return image;
}

Image16 frameOf(const SunScene& scene) {
    return gray(scene.width, scene.height, fixtures::syntheticSun(scene));
}

// One frame of a night's sequence: where the scene lies, the seeing, the prominences'
// brightness as a part of the disk's.
struct Frame {
    double shiftX, shiftY, seeingSigma, prominenceShare;
};

constexpr double kDiskLevel = SunScene{}.diskLevel;

// The shifts found against the first frame scatter about the true ones by at most 0.2 pixel
// (root mean square) through seeing that blurs each frame differently, prominences that
// brighten and fade, noise and 12-bit samples; every frame is aligned with confidence.
TEST(PhaseCorrelation, CloseUpsOfTheLimbAlignToAFifthOfAPixel) {
    const std::vector<Frame> frames = {
        {0.0, 0.0, 2.0, 0.05},     {12.3, -4.7, 1.5, 0.06},    {-23.85, 8.2, 3.2, 0.02},
        {47.6, 31.15, 2.6, 0.10},  {-49.4, -45.55, 4.0, 0.08}, {5.5, 49.9, 1.8, 0.03},
        {-0.25, -0.75, 3.6, 0.09}, {30.7, -38.3, 2.2, 0.04},   {-15.1, 22.65, 3.9, 0.07},
        {38.45, 0.35, 1.6, 0.02},  {-36.9, -12.4, 2.9, 0.10},  {2.05, -27.8, 3.4, 0.05},
    };
    auto sceneOf = [](const Frame& frame, unsigned index) {
        return closeUp(frame.shiftX, frame.shiftY, frame.seeingSigma,
                       frame.prominenceShare * kDiskLevel, 100 + index);
    };
    const PhaseCorrelator correlator(frameOf(sceneOf(frames[0], 0)));
    double squares = 0;
    for (unsigned i = 1; i < frames.size(); ++i) {
        const ImageShift shift = correlator.shiftOf(frameOf(sceneOf(frames[i], i)));
        const double errorX = shift.dx - (frames[i].shiftX - frames[0].shiftX);
        const double errorY = shift.dy - (frames[i].shiftY - frames[0].shiftY);
        SCOPED_TRACE(testing::Message() << "frame " << i << ": found (" << shift.dx << ", "
                                        << shift.dy << "), quality " << shift.quality);
        EXPECT_LT(std::hypot(errorX, errorY), 0.5);
        EXPECT_GE(shift.quality, kLeastAlignmentQuality);
        squares += errorX * errorX + errorY * errorY;
    }
    EXPECT_LE(std::sqrt(squares / (frames.size() - 1)), 0.2) << "root mean square of the errors";
}

// A small close-up moved by a large part of itself, cut from a real disk: the window's fade
// over the bright disk, the same in every frame, must not pull the shift to none. Each shift is
// found, or not trusted.
TEST(PhaseCorrelation, SmallCloseUpsMovedFarAreNotHeldInPlace) {
    const fixtures::GreyPicture disk = fixtures::realFullDisk();
    if (disk.levels.empty()) {
        GTEST_SKIP() << "the shared test data are absent";
    }
    // 20 degrees of the limb at the bottom of the disk, 40 pixels of sky below it.
    const fixtures::Window window{444, 856, 184, 100};
    const auto frame = [&](double shiftX, double shiftY, double seeing, unsigned seed) {
        const fixtures::CloseUpCut cut{window, shiftX, shiftY, seeing, 1, 0.0015, 16, seed};
        return gray(window.width, window.height, fixtures::cutCloseUp(disk, cut));
    };
    const PhaseCorrelator correlator(frame(0, 0, 0.9, 1));
    const double moves[][3] = {
        {19.62, 22.9, 1.6}, {-21.78, -16.14, 1.3}, {15.81, 21.28, 0.8}, {13.22, -19.46, 1.1}};
    for (unsigned i = 0; i < std::size(moves); ++i) {
        const ImageShift shift =
            correlator.shiftOf(frame(moves[i][0], moves[i][1], moves[i][2], 2 + i));
        SCOPED_TRACE(testing::Message()
                     << "moved (" << moves[i][0] << ", " << moves[i][1] << "): found (" << shift.dx
                     << ", " << shift.dy << "), quality " << shift.quality);
        if (trustOf(shift) == ShiftTrust::Trusted) {
            EXPECT_LT(std::hypot(shift.dx - moves[i][0], shift.dy - moves[i][1]), 0.5);
        }
    }
}

// A whole disk in the frame, in gray or in colour, its limb seen all round, aligns to a tenth
// of a pixel however far it has moved toward the frame's edges.
TEST(PhaseCorrelation, FullDiskFramesAlign) {
    auto scene = [](double shiftX, double shiftY, double seeingSigma, unsigned noiseSeed) {
        SunScene sun = fixtures::smallStackedFrame(640, 480, 320 + shiftX, 240 + shiftY, 200);
        sun.fineStructure = 0.08;
        sun.structureFollowsDisk = true;
        sun.seeingSigma = seeingSigma;
        sun.noiseSeed = noiseSeed;
        return sun;
    };
    const PhaseCorrelator correlator(frameOf(scene(0, 0, 1.5, 1)));
    const std::vector<Frame> frames = {
        {17.4, -9.6, 2.5, 0}, {-40.25, 33.8, 3.5, 0}, {0.5, 0.5, 1.5, 0}};
    for (unsigned i = 0; i < frames.size(); ++i) {
        const Frame& frame = frames[i];
        const SunScene sun = scene(frame.shiftX, frame.shiftY, frame.seeingSigma, 2 + i);
        const std::vector<std::uint16_t> samples = fixtures::syntheticSun(sun);
        Image16 colour(sun.width, sun.height, 3);
        for (std::size_t p = 0; p < samples.size(); ++p) {
            // Red brighter than the gray, blue dimmer: their mean is about the gray.
            colour.samples()[3 * p] = static_cast<std::uint16_t>(samples[p] * 1.1);
            colour.samples()[3 * p + 1] = samples[p];
            colour.samples()[3 * p + 2] = static_cast<std::uint16_t>(samples[p] * 0.9);
        }
        for (const Image16& image : {gray(sun.width, sun.height, samples), colour}) {
            const ImageShift shift = correlator.shiftOf(image);
            SCOPED_TRACE(testing::Message() << "frame " << i << " of " << image.channels()
                                            << " channels, quality " << shift.quality);
            EXPECT_NEAR(shift.dx, frame.shiftX, 0.1);
            EXPECT_NEAR(shift.dy, frame.shiftY, 0.1);
            EXPECT_GE(shift.quality, kLeastAlignmentQuality);
        }
    }
}

// Frames with nothing in common with the reference have no peak to trust, and a frame with
// nothing at all in it none either; whichever of the two is the reference.
TEST(PhaseCorrelation, FramesWithoutTheSceneAreBelowTheLeastQuality) {
    const SunScene sun = closeUp(0, 0, 2.0, 0.05 * kDiskLevel, 1);
    const Image16 sunFrame = frameOf(sun);
    const Image16 flat(sun.width, sun.height, 1, 600);
    std::mt19937 random(7);
    std::normal_distribution<double> noise(2000, 300);
    Image16 noiseFrame(sun.width, sun.height, 1);
    for (std::uint16_t& sample : noiseFrame.samples()) {
        sample = static_cast<std::uint16_t>(std::clamp(noise(random), 0.0, 65535.0));
    }
    SunScene sky = sun;
    sky.noiseSeed = 2;
    sky.diskLevel = 0;
    sky.prominenceLevel = 0;
    const Image16 skyFrame = frameOf(sky);

    struct Pair {
        const char* what;
        const Image16& reference;
        const Image16& frame;
    };
    for (const Pair& pair :
         {Pair{"flat frame", sunFrame, flat}, Pair{"noise", sunFrame, noiseFrame},
          Pair{"sky alone", sunFrame, skyFrame}, Pair{"flat reference", flat, sunFrame},
          Pair{"noise reference", noiseFrame, sunFrame}}) {
        const ImageShift shift = PhaseCorrelator(pair.reference).shiftOf(pair.frame);
        EXPECT_LT(shift.quality, kLeastAlignmentQuality) << pair.what;
    }
}

// Frames of another size than the reference's, and references empty or too small to hold a
// peak and what surrounds it.
TEST(PhaseCorrelation, FramesThatCannotBeComparedThrow) {
    const PhaseCorrelator correlator(Image16(64, 48, 1, 1000));
    try {
        correlator.shiftOf(Image16(48, 64, 1, 1000));
        ADD_FAILURE() << "a frame of another size was measured";
    } catch (const AlignError& error) {
        EXPECT_STREQ(error.what(), "the frame is 48x64 pixels, the reference 64x48");
    }
    EXPECT_THROW(correlator.shiftOf(Image16(64, 47, 3, 1000)), AlignError);
    EXPECT_THROW(correlator.shiftOf(Image16()), AlignError);
    EXPECT_THROW(PhaseCorrelator{Image16()}, AlignError);
    EXPECT_THROW(PhaseCorrelator(Image16(31, 200, 1, 1000)), AlignError);
}

// Frames measured at once from several threads get the shifts they get one at a time.
TEST(PhaseCorrelation, ThreadsShareOneReference) {
    auto frame = [](double shiftX, unsigned noiseSeed) {
        SunScene sun = fixtures::smallStackedFrame(256, 192, 128 + shiftX, 96, 70);
        sun.fineStructure = 0.08;
        sun.structureFollowsDisk = true;
        sun.noiseSeed = noiseSeed;
        return frameOf(sun);
    };
    const PhaseCorrelator correlator(frame(0, 1));
    std::vector<Image16> frames;
    for (unsigned i = 0; i < 6; ++i) {
        frames.push_back(frame(1.7 * i, 2 + i));
    }
    std::vector<std::future<ImageShift>> running;
    for (const Image16& image : frames) {
        running.push_back(std::async(std::launch::async,
                                     [&correlator, &image] { return correlator.shiftOf(image); }));
    }
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const ImageShift together = running[i].get();
        const ImageShift alone = correlator.shiftOf(frames[i]);
        EXPECT_EQ(together.dx, alone.dx);
        EXPECT_EQ(together.dy, alone.dy);
        EXPECT_NEAR(alone.dx, 1.7 * i, 0.2);
    }
}

// Close-ups under seeing from 0.8 to 25 pixels against a reference at 1.5, at two levels of
// noise: up to 3 pixels each is placed within a tenth of a pixel of the truth and trusted;
// none more than a pixel off is trusted at any seeing, and a reference blurred beyond use is
// told as such.
TEST(PhaseCorrelation, TrustsOnlyShiftsTheSeeingLeavesMeasurable) {
    const double seeings[] = {0.8, 2, 3, 5, 8, 12, 25};
    for (const double noise : {0.0015, 0.005}) {
        auto scene = [noise](double shiftX, double shiftY, double seeingSigma, unsigned seed) {
            SunScene sun = closeUp(shiftX, shiftY, seeingSigma, 0.05 * kDiskLevel, seed);
            sun.noise = noise;
            return sun;
        };
        const PhaseCorrelator correlator(frameOf(scene(0, 0, 1.5, 1)));
        unsigned index = 0;
        for (const double seeing : seeings) {
            ++index;
            const double shiftX = 23.7 * std::sin(index * 1.7);
            const double shiftY = 19.3 * std::cos(index * 0.9);
            const ImageShift shift =
                correlator.shiftOf(frameOf(scene(shiftX, shiftY, seeing, 10 + index)));
            const double error = std::hypot(shift.dx - shiftX, shift.dy - shiftY);
            SCOPED_TRACE(testing::Message() << "noise " << noise << ", seeing " << seeing << ": "
                                            << error << " px off, quality " << shift.quality
                                            << ", blur " << shift.relativeBlur);
            if (seeing <= 3) {
                EXPECT_EQ(trustOf(shift), ShiftTrust::Trusted);
                EXPECT_LE(error, 0.1);
            }
            if (trustOf(shift) == ShiftTrust::Trusted) {
                EXPECT_LE(error, 1.0);
            }
        }
    }
    const PhaseCorrelator blurred(frameOf(closeUp(0, 0, 15, 0.05 * kDiskLevel, 1)));
    EXPECT_NE(trustOf(blurred.shiftOf(frameOf(closeUp(4.2, -3.1, 1.5, 0.05 * kDiskLevel, 2)))),
              ShiftTrust::Trusted);
}

}  // namespace
}  // namespace pyrelume

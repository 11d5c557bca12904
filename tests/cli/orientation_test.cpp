#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "compose_night.h"
#include "image/source16.h"
#include "solar/sun_orientation.h"

namespace pyrelume {
namespace {

namespace fs = std::filesystem;

constexpr double kDegree = std::numbers::pi / 180;

struct Measured {
    double centreX = 0;
    double centreY = 0;
    double spotDegrees = 0;  // the spot's direction, clockwise from the top, about the centre
    double spotDistance = 0;
};

// The disk's centre as the pixels above `edge` show it, and the spot as what rises above `floor`
// inside.
Measured measure(const Image16& image, double edge, double floor) {
    double count = 0, sumX = 0, sumY = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.sample(x, y) > edge) {
                count += 1;
                sumX += x;
                sumY += y;
            }
        }
    }
    Measured m{sumX / count, sumY / count, 0};
    double weight = 0, spotX = 0, spotY = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const double rise = image.sample(x, y) - floor;
            if (rise > 0) {
                weight += rise;
                spotX += rise * (x - m.centreX);
                spotY += rise * (y - m.centreY);
            }
        }
    }
    m.spotDegrees = std::atan2(spotX / weight, -spotY / weight) / kDegree;
    m.spotDistance = std::hypot(spotX / weight, spotY / weight);
    return m;
}

// A frame taken at a known moment with the camera turned by a known angle: a spot marks solar
// north on its disk. --north-up turns it to the top, the crop centres the disk and --size
// gives it the asked radius.
TEST(NorthUp, TurnsSolarNorthUpAndCentresTheDiskAtTheAskedSize) {
    fixtures::TempFolder folder;
    const std::string stamp = "2024-08-05T09:40:30Z";
    const fs::path frame = folder / ("Sun_" + stamp + ".tif");
    fixtures::SunScene scene{300, 280, 140.3, 131.6, 90, 5};
    scene.prominences = 0;
    scene.seeingSigma = 1.5;
    std::vector<std::uint16_t> samples = fixtures::syntheticSun(scene);
    const double cameraAngle = 30;
    const SunOrientation sun = *sunOrientation(captureTimeFromUserText(stamp)->time);
    // Solar north lies P - camera angle counter-clockwise from the picture's top.
    const double north = (sun.p - cameraAngle) * kDegree;
    const double spotX = scene.centreX - std::sin(north) * 0.6 * scene.radius;
    const double spotY = scene.centreY - std::cos(north) * 0.6 * scene.radius;
    for (int y = 0; y < scene.height; ++y) {
        for (int x = 0; x < scene.width; ++x) {
            const double d2 = (x - spotX) * (x - spotX) + (y - spotY) * (y - spotY);
            std::uint16_t& sample = samples[static_cast<std::size_t>(y * scene.width + x)];
            sample = static_cast<std::uint16_t>(
                std::min(65535.0, sample + 12000 * std::exp(-d2 / (2 * 3.0 * 3.0))));
        }
    }
    fixtures::writeGrayTiff(frame, scene.width, scene.height, 16, samples);

    const CommandRun run =
        compose(folder.path(), {frame.string(), "--north-up", "--camera-angle", "30", "--crop",
                                "1.3", "--size", "256", "--format", "png", "--depth", "16"});
    ASSERT_EQ(run.status, 0) << run.err;
    const Image16 turned = decodeSource16(
        (folder / "processed" / ("BlendedVersion-" + frame.stem().string() + ".png")).string());
    ASSERT_EQ(turned.width(), 256);
    const Measured m = measure(turned, 0.15 * scene.diskLevel, 1.05 * scene.diskLevel);
    EXPECT_NEAR(m.centreX, 127.5, 0.1);
    EXPECT_NEAR(m.centreY, 127.5, 0.1);
    // The disk's scale: the spot, 0.6 radii from the centre, lies 0.6 x 256 / 2.6 pixels from it,
    // to the accuracy of the limb fit the scale comes from.
    EXPECT_NEAR(m.spotDistance, 0.6 * 256 / 2.6, 0.01 * 0.6 * 256 / 2.6);
    EXPECT_NEAR(m.spotDegrees, 0, 0.1);
}

// Full-depth results carry the annotation too, beside the disk and no brighter than the
// picture's own white.
TEST(NorthUp, AnnotatesFullDepthResultsBesideTheDisk) {
    fixtures::TempFolder folder;
    const fs::path frame = folder / "Sun_2024-08-05T09:40:30Z.tif";
    fixtures::SunScene scene{400, 380, 190.3, 181.6, 140, 5};
    fixtures::writeGrayTiff(frame, scene.width, scene.height, 16, fixtures::syntheticSun(scene));
    auto composed = [&](const std::string& result, std::vector<std::string> extra) {
        std::vector<std::string> arguments{frame.string(), "--north-up", "--crop",   "1.3",
                                           "--size",       "520",        "--format", "png",
                                           "--depth",      "16"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        const CommandRun run = compose(folder.path(), arguments);
        EXPECT_EQ(run.status, 0) << run.err;
        const fs::path made =
            folder / "processed" / ("BlendedVersion-" + frame.stem().string() + ".png");
        const fs::path kept = folder / result;
        fs::rename(made, kept);
        return decodeSource16(kept.string());
    };
    const Image16 plain = composed("plain.png", {});
    const Image16 annotated = composed("annotated.png", {"--annotate"});
    ASSERT_EQ(annotated.width(), plain.width());
    ASSERT_EQ(annotated.channels(), 1);
    const std::uint16_t white = *std::max_element(plain.samples().begin(), plain.samples().end());
    int inked = 0;
    for (int y = 0; y < plain.height(); ++y) {
        for (int x = 0; x < plain.width(); ++x) {
            if (annotated.sample(x, y) == plain.sample(x, y)) {
                continue;
            }
            ++inked;
            ASSERT_GT(std::hypot(x + 0.5 - 260, y + 0.5 - 260), 200) << x << "," << y;
            ASSERT_LE(annotated.sample(x, y), white);
        }
    }
    EXPECT_GT(inked, 1000);
}

// A result too small for the whole annotation gets what has room, and its line says what not.
TEST(NorthUp, AnnotatesSmallResultsWithWhatHasRoom) {
    fixtures::TempFolder folder;
    const fs::path frame = folder / "Sun_2024-08-05T09:40:30Z.tif";
    const fixtures::SunScene scene{200, 180, 100, 90, 60, 2};
    fixtures::writeGrayTiff(frame, scene.width, scene.height, 16, fixtures::syntheticSun(scene));
    const CommandRun run = compose(folder.path(), {frame.string(), "--north-up", "--size", "128",
                                                   "--annotate", "--format", "png"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("; no room to annotate the time, the north and east arrows and the "
                           "scale bar)"),
              std::string::npos)
        << run.out;
    EXPECT_TRUE(
        fs::exists(folder / "processed" / ("BlendedVersion-" + frame.stem().string() + ".png")));
}

TEST(NorthUp, SkipsAFrameThatTellsNoTimeWithTheReason) {
    Night night;
    const CommandRun run = compose(night.folder.path(), {night.files[0], "--north-up"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(night.files[0] + ": No capture time: neither its header nor its name "
                                            "tells when it was taken (--north-up needs it)"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(night.made("BlendedVersion-a.jpg"));
}

}  // namespace
}  // namespace pyrelume

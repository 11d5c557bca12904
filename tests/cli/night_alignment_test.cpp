#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "compose_night.h"
#include "disk/auto_limb.h"
#include "image/bmp_writer.h"
#include "image/image_file_reader.h"

namespace pyrelume {
namespace {

namespace fs = std::filesystem;

// A night's frames as a camera gives them: 12-bit data, a spicule rim, prominences at a few
// per cent of the disk, noise, and a mount that lets the disk wander by up to 50 px while the
// seeing changes from frame to frame.
struct WanderingNight {
    fixtures::TempFolder folder;
    std::vector<std::string> files;

    WanderingNight() {
        const double shifts[][2] = {{0, 0},         {37.3, -12.8}, {-49.6, 21.4},  {12.9, 48.2},
                                    {-23.1, -44.7}, {45.5, 5.55},  {-8.25, -30.9}, {29.7, 33.3}};
        const double seeing[] = {1.5, 3.1, 2.2, 4.0, 1.8, 2.7, 3.6, 2.0};
        for (int i = 0; i < 8; ++i) {
            fixtures::SunScene scene{.width = 560,
                                     .height = 540,
                                     .centreX = 280 + shifts[i][0],
                                     .centreY = 270 + shifts[i][1],
                                     .radius = 180,
                                     .seed = static_cast<unsigned>(10 + i),
                                     .prominenceLevel = 52000 * (0.02 + 0.01 * i),
                                     .seeingSigma = seeing[i],
                                     .noise = 0.002,
                                     .cameraBits = 12};
            scene.rimLevel = 6000;
            scene.fineStructure = 0.05;
            const std::string name = "night_" + std::to_string(i) + ".tif";
            files.push_back((folder / name).string());
            fixtures::writeGrayTiff(files.back(), scene.width, scene.height, 16,
                                    fixtures::syntheticSun(scene));
        }
    }
};

// Every frame of the night, cropped about its fitted disk and brought to one size, has its disk
// where the others have theirs: limbs fitted on the results scatter by a tenth of a pixel at most.
TEST(NightAlignment, FullDiskFramesLandOnTheSameCentre) {
    WanderingNight night;
    // A grey strip (read from its bottom up), so the source's colouring is the aligned source
    // itself.
    Bitmap32 strip(2, 256);
    for (int level = 0; level < 256; ++level) {
        const auto grey = static_cast<std::uint8_t>(level);
        strip.setPixel(0, 255 - level, color32(255, grey, grey, grey));
        strip.setPixel(1, 255 - level, color32(255, grey, grey, grey));
    }
    fixtures::writeBytes(night.folder / "HalphaPaletteBright.bmp", encodeBmp(strip));
    std::vector<std::string> arguments = night.files;
    for (const char* option :
         {"--crop", "1.4", "--size", "512", "--format", "png", "--colorize", "source"}) {
        arguments.push_back(option);
    }
    const CommandRun run = compose(night.folder.path(), arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    double sumX = 0, sumY = 0, sumXX = 0, sumYY = 0;
    for (const std::string& file : night.files) {
        const fs::path result = night.folder / "processed" /
                                ("SColorization-" + fs::path(file).stem().string() + ".png");
        const std::optional<AutoLimbFit> fit = findLimb(readImageFile(result.string()));
        ASSERT_TRUE(fit) << result;
        // The disk has the radius the crop and size ask for, PX / (2 x RADII).
        EXPECT_NEAR(fit->circle.radius, 512 / 2.8, 0.2) << result;
        sumX += fit->circle.centerX;
        sumY += fit->circle.centerY;
        sumXX += fit->circle.centerX * fit->circle.centerX;
        sumYY += fit->circle.centerY * fit->circle.centerY;
    }
    const double n = static_cast<double>(night.files.size());
    const double scatter = std::sqrt((sumXX - sumX * sumX / n) / n + (sumYY - sumY * sumY / n) / n);
    EXPECT_LE(scatter, 0.1);
}

}  // namespace
}  // namespace pyrelume

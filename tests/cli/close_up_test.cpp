#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "compose_night.h"
#include "image/bmp_writer.h"
#include "image/image_file_reader.h"

namespace pyrelume {
namespace {

namespace fs = std::filesystem;

// A grey strip (read from its bottom up): the colouring keeps the levels it is given.
Bitmap32 greyStrip() {
    Bitmap32 strip(2, 256);
    for (int level = 0; level < 256; ++level) {
        const auto grey = static_cast<std::uint8_t>(level);
        strip.setPixel(0, 255 - level, color32(255, grey, grey, grey));
        strip.setPixel(1, 255 - level, color32(255, grey, grey, grey));
    }
    return strip;
}

std::uint8_t levelAt(const Bitmap32& image, double x, double y) {
    return blueOf(image.pixel(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))));
}

// Close-ups of a prominence over an arc of the limb, made into a movie aligned on the pictures
// themselves: each has its limb fitted to the arc, so its disk is pasted into the prominence
// view and coloured as a full-disk frame's is.
TEST(CloseUps, AreCompositedOnTheLimbOfTheirArc) {
    fixtures::TempFolder folder;
    fixtures::writeBytes(folder / "HalphaPaletteBright.bmp", encodeBmp(greyStrip()));
    const double shifts[][2] = {{0, 0}, {17.3, -9.6}};
    std::vector<fixtures::SunScene> scenes;
    std::vector<std::string> arguments;
    for (int i = 0; i < 2; ++i) {
        scenes.push_back(fixtures::closeUp(shifts[i][0], shifts[i][1], 2 + i, 3000,
                                           static_cast<unsigned>(i + 1)));
        arguments.push_back((folder / ("Prom_" + std::to_string(i) + ".tif")).string());
        fixtures::writeGrayTiff(arguments.back(), scenes[i].width, scenes[i].height, 16,
                                fixtures::syntheticSun(scenes[i]));
    }
    // Left to the run, the alignment follows what the first frame shows.
    for (const char* option :
         {"--format", "png", "--camera-bit", "12", "--colorize", "target", "--animate"}) {
        arguments.push_back(option);
    }
    arguments.push_back((folder / "prominence.webm").string());
    const CommandRun run = compose(folder.path(), arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("\nmovie: the frames are aligned on the picture: Prom_0.tif shows an "
                           "arc of the limb\n"),
              std::string::npos)
        << run.out;
    // Both are one scene: they share the limb their arcs agree on, each where it lies.
    EXPECT_NE(run.out.find("\nlimb: the frames share the limb where 2 of the 2 arcs fitted agree "
                           "within a pixel\n"),
              std::string::npos)
        << run.out;
    const std::string sharedLine = "(close-up, the sequence's limb: Disk: ";
    std::size_t shared = 0;
    for (std::size_t at = run.out.find(sharedLine); at != std::string::npos;
         at = run.out.find(sharedLine, at + 1)) {
        ++shared;
    }
    EXPECT_EQ(shared, 2u) << run.out;
    std::vector<std::pair<double, double>> alignedCentres;

    std::ifstream table(folder / "prominence.webm.csv");
    std::string line;
    std::getline(table, line);
    for (int i = 0; i < 2; ++i) {
        const fixtures::SunScene& s = scenes[static_cast<std::size_t>(i)];
        const std::string stem = "Prom_" + std::to_string(i) + ".png";
        const fs::path processed = folder / "processed";
        ASSERT_TRUE(fs::exists(processed / ("BlendedVersion-" + stem))) << run.out;
        ASSERT_TRUE(fs::exists(processed / ("Colorization-" + stem))) << run.out;
        const Bitmap32 source = readImageFile((processed / ("Image-8BitHigh-" + stem)).string());
        const Bitmap32 blended = readImageFile((processed / ("BlendedVersion-" + stem)).string());
        // Well inside the limb the composite is the disk of the source view; above it, in the
        // prominence, the stretched prominence view.
        const auto towards = [&](double angle, double distance) {
            return std::pair{s.centreX + distance * std::cos(angle),
                             s.centreY + distance * std::sin(angle)};
        };
        const double prominence = -std::numbers::pi / 2 + 0.1;
        for (const double angle : {prominence - 0.15, prominence, prominence + 0.1}) {
            const auto [x, y] = towards(angle, s.radius - 120);
            EXPECT_EQ(levelAt(blended, x, y), levelAt(source, x, y)) << stem << " at " << angle;
        }
        const auto [x, y] = towards(prominence, s.radius + 20);
        EXPECT_GT(levelAt(blended, x, y), levelAt(source, x, y) + 20) << stem;

        ASSERT_TRUE(std::getline(table, line)) << stem;
        std::vector<std::string> fields;
        std::stringstream split(line);
        for (std::string field; std::getline(split, field, ',');) {
            fields.push_back(field);
        }
        ASSERT_GE(fields.size(), 10u) << line;
        EXPECT_NEAR(std::stod(fields[5]) / s.radius, 1, 0.02) << line;
        alignedCentres.emplace_back(std::stod(fields[3]) + std::stod(fields[8]),
                                    std::stod(fields[4]) + std::stod(fields[9]));
    }
    ASSERT_EQ(alignedCentres.size(), 2u);
    EXPECT_NEAR(alignedCentres[0].first, alignedCentres[1].first, 0.5);
    EXPECT_NEAR(alignedCentres[0].second, alignedCentres[1].second, 0.5);
}

// A frame in which not even an arc of the limb is found is composed all the same, without its
// composite.
TEST(CloseUps, WithoutALimbKeepTheirOtherResults) {
    fixtures::TempFolder folder;
    const std::string flat = (folder / "flat.tif").string();
    fixtures::writeGrayTiff(flat, 320, 240, 16, std::vector<std::uint16_t>(320 * 240, 20000));
    const CommandRun run = compose(folder.path(), {flat, "--align", "image", "--format", "png",
                                                   "--animate", (folder / "flat.webm").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("close-up: no limb in this frame, no composite"), std::string::npos)
        << run.out;
    EXPECT_TRUE(fs::exists(folder / "processed" / "Image-8BitHigh-flat.png"));
    EXPECT_FALSE(fs::exists(folder / "processed" / "BlendedVersion-flat.png"));
}

// A close-up on the disk turned north up keeps its frame: it turns about the frame's own centre, at
// the frame's size and scale, whatever crop or size full disks are given.
TEST(CloseUps, TurnNorthUpAboutTheirOwnCentre) {
    fixtures::TempFolder folder;
    fixtures::writeBytes(folder / "HalphaPaletteBright.bmp", encodeBmp(greyStrip()));
    const int width = 320;
    const int height = 240;
    // The disk all over, a dark filament in its top left.
    std::vector<std::uint16_t> samples(width * height, 50000);
    for (int y = 30; y < 50; ++y) {
        for (int x = 40; x < 60; ++x) {
            samples[static_cast<std::size_t>(y * width + x)] = 10000;
        }
    }
    const std::string frame = (folder / "region.tif").string();
    fixtures::writeGrayTiff(frame, width, height, 16, samples);
    // P is 26.27 degrees then: the camera's angle leaves a quarter turn clockwise.
    const CommandRun run =
        compose(folder.path(),
                {frame, "--time", "1992-10-13T00:00Z", "--north-up", "--camera-angle", "-63.73",
                 "--size", "512", "--colorize", "source", "--camera-bit", "16", "--format", "png"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("turned at the frame's own scale: --crop and --size are for full disks"),
              std::string::npos)
        << run.out;
    const Bitmap32 turned =
        readImageFile((folder / "processed" / "SColorization-region.png").string());
    ASSERT_EQ(turned.width(), width);
    ASSERT_EQ(turned.height(), height);
    // The square's centre, 109.5 px left of and 79.5 px above the frame's, lands 79.5 px right
    // of and 109.5 px above it.
    EXPECT_LT(levelAt(turned, 159.5 + 79.5, 119.5 - 109.5), 100);
    EXPECT_GT(levelAt(turned, 50, 40), 150);
}

// Real close-ups, as an imager's stacker wrote them, composed with the default options: the
// on-disk filament, which shows no limb, gets its colourings; the flare near the limb its limb
// from the arc and its composite. Each frame's line says which it was.
TEST(CloseUps, RealStacksAreComposedWithDefaultOptions) {
    const fs::path real = fs::path(PYRELUME_SHARED_TESTDATA) / "real";
    if (!fs::exists(real / "filament-closeup-stack.png")) {
        GTEST_SKIP() << "the shared test data are absent";
    }
    fixtures::TempFolder folder;
    fixtures::writeBytes(folder / "HalphaPaletteBright.bmp", encodeBmp(greyStrip()));
    const struct {
        const char* name;
        const char* line;
        bool composite;
    } cases[] = {
        {"filament-closeup-stack.png", "(close-up: no limb in this frame, no composite)", false},
        {"flare-closeup-stack.png", "(close-up, arc of the limb: Disk: ", true},
    };
    std::vector<std::string> arguments;
    for (const auto& c : cases) {
        fs::copy_file(real / c.name, folder / c.name);
        arguments.push_back((folder / c.name).string());
    }
    for (const char* option : {"--colorize", "both", "--format", "png"}) {
        arguments.push_back(option);
    }
    const CommandRun run = compose(folder.path(), arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    for (const auto& c : cases) {
        const std::string stem = fs::path(c.name).stem().string() + ".png";
        EXPECT_NE(run.out.find(std::string(c.name) + ": "), std::string::npos) << run.out;
        EXPECT_NE(run.out.find(c.line), std::string::npos) << c.name << "\n" << run.out;
        for (const char* result : {"Colorization-", "SColorization-", "Image-8BitHigh-"}) {
            EXPECT_TRUE(fs::exists(folder / "processed" / (result + stem))) << result << stem;
        }
        EXPECT_EQ(fs::exists(folder / "processed" / ("BlendedVersion-" + stem)), c.composite)
            << c.name;
    }
}

// In a movie of close-ups aligned on the pictures, a frame blurred far beyond the first, whose
// shift would be found pixels off, is left out with its reason on its line of the table (it
// was kept 3 to 10 pixels off before); the frames the seeing leaves measurable are placed
// within a tenth of a pixel.
TEST(CloseUps, AFrameTooBlurredToPlaceIsLeftOutOfTheMovie) {
    fixtures::TempFolder folder;
    const struct {
        double shiftX, shiftY, seeing;
        bool shown;
    } frames[] = {{0, 0, 1.5, true}, {13.4, -7.7, 3, true}, {-9.3, 11.6, 20, false}};
    std::vector<std::string> arguments;
    for (int i = 0; i < 3; ++i) {
        const auto& f = frames[i];
        const fixtures::SunScene scene =
            fixtures::closeUp(f.shiftX, f.shiftY, f.seeing, 3000, static_cast<unsigned>(i + 1));
        arguments.push_back((folder / ("Prom_" + std::to_string(i) + ".tif")).string());
        fixtures::writeGrayTiff(arguments.back(), scene.width, scene.height, 16,
                                fixtures::syntheticSun(scene));
    }
    for (const char* option : {"--align", "image", "--format", "png", "--camera-bit", "12",
                               "--animate", "prominence.webm"}) {
        arguments.push_back(option);
    }
    arguments.back() = (folder / "prominence.webm").string();
    const CommandRun run = compose(folder.path(), arguments);
    // A frame left out of the movie is a refusal: the run says so in its status.
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.out.find("2 frames at 10 fps, 1 left out"), std::string::npos) << run.out;
    std::ifstream table(folder / "prominence.webm.csv");
    std::string line;
    std::getline(table, line);
    for (const auto& f : frames) {
        ASSERT_TRUE(std::getline(table, line));
        std::vector<std::string> fields;
        std::stringstream split(line);
        for (std::string field; std::getline(split, field, ',');) {
            fields.push_back(field);
        }
        if (f.shown) {
            ASSERT_GE(fields.size(), 10u) << line;
            // The movie moves each frame back onto the first.
            EXPECT_NEAR(std::stod(fields[8]), -f.shiftX, 0.1) << line;
            EXPECT_NEAR(std::stod(fields[9]), -f.shiftY, 0.1) << line;
        } else {
            // Too blurred to be aligned, or no clear correlation peak: either says why.
            EXPECT_NE(line.find("be aligned"), std::string::npos) << line;
        }
    }
}

}  // namespace
}  // namespace pyrelume

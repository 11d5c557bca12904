#include "disk/seamless.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <iterator>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "disk/auto_limb.h"
#include "intake/prominence16.h"
#include "radial_profile.h"
#include "synthetic_sun.h"

namespace pyrelume {
namespace {

constexpr double kFullScale = 65535;

struct Frame {
    std::string name;
    double radius;
    double blur;
    double disk;  // the disk's level at its centre
    int cameraBits;
    double axisRatio;
    double rim;         // spicule rim, part of the disk's level
    double prominence;  // part of the disk's level
};

void PrintTo(const Frame& frame, std::ostream* out) {
    *out << frame.name;
}

// Frames that look like captures: seeing from good to poor, small and large disks, under- and
// well-exposed, 12-bit cameras in 16-bit files, round and slightly oval disks.
const Frame kFrames[] = {
    {"good seeing, 12-bit", 150, 1.5, 40000, 12, 1.0, 0.06, 0.05},
    {"poor seeing, bright rim", 150, 4.0, 52000, 16, 1.0, 0.08, 0.04},
    {"underexposed, oval", 220, 2.5, 30000, 12, 1.02, 0.05, 0.06},
    {"small disk, strong prominences", 90, 3.0, 60000, 16, 1.0, 0.03, 0.10},
    {"faint prominences, 3 % oval", 200, 2.0, 45000, 12, 1.03, 0.04, 0.02},
};

std::vector<Frame> ovalFrames() {
    std::vector<Frame> ovals;
    std::copy_if(std::begin(kFrames), std::end(kFrames), std::back_inserter(ovals),
                 [](const Frame& f) { return f.axisRatio > 1.0; });
    return ovals;
}

class SeamlessFrame : public ::testing::TestWithParam<Frame> {
protected:
    void SetUp() override {
        const Frame& f = GetParam();
        scene.width = scene.height = static_cast<int>(2 * f.radius + 120);
        scene.centreX = scene.width / 2.0 + 0.3;
        scene.centreY = scene.height / 2.0 - 0.4;
        scene.radius = f.radius;
        scene.diskLevel = f.disk;
        scene.prominenceLevel = f.prominence * f.disk;
        scene.seeingSigma = f.blur;
        scene.flattening = 1 - 1 / f.axisRatio;
        scene.ovalAngle = 0.5;
        scene.rimLevel = f.rim * scene.diskLevel;
        scene.cameraBits = f.cameraBits;
        const auto samples = fixtures::syntheticSun(scene);
        source = fixtures::grayImage16(scene.width, scene.height, samples);
        Bitmap32 left(scene.width, scene.height);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const auto top = static_cast<std::uint8_t>(samples[i] >> 8);
            left.pixels()[i] = color32(0, top, top, top);
        }
        const auto fit = findLimb(left);
        ASSERT_TRUE(fit);
        limb = fit->circle;
        // As the window does: the ellipse of the fit, which follows an oval disk.
        outline = fit->ellipse ? LimbOutline::ellipse(*fit->ellipse) : LimbOutline::circle(limb);
        view = prominenceView16(source, Intensity::Bright, 5, true);
    }

    // The paste: the source within the limb, the prominence view beyond it.
    Image16 paste() const {
        Image16 result = view;
        for (int y = 0; y < source.height(); ++y) {
            for (int x = 0; x < source.width(); ++x) {
                if (std::hypot(x - limb.centerX, y - limb.centerY) <= limb.radius) {
                    result.row(y)[x] = source.sample(x, y);
                }
            }
        }
        return result;
    }

    fixtures::RadialProfile profileOf(const Image16& image) const {
        return fixtures::radialProfile(image, limb.centerX, limb.centerY, limb.radius, -10, 40);
    }

    fixtures::SunScene scene;
    Image16 source;
    Image16 view;
    CircleFit limb{};
    LimbOutline outline{};
};

TEST_P(SeamlessFrame, LeavesNeitherRingNorDarkLineAndKeepsTheProminences) {
    Image16 seamless = view;
    composeSeamless(source, seamless, outline, {0, 0});
    const fixtures::RadialProfile profile = profileOf(seamless);
    const fixtures::RadialProfile pasted = profileOf(paste());
    const double edge = profile.mean(-8, -4);
    for (int d = 1; d <= 8; ++d) {
        EXPECT_LE(profile.at(d), edge + 0.03 * kFullScale) << d << " px outside";
    }
    EXPECT_LE(profile.deepestValley(-4, 8), 0.03 * kFullScale);
    for (int d = 6; d <= 40; ++d) {
        EXPECT_GE(profile.at(d), 0.8 * pasted.at(d)) << d << " px outside";
    }
    // Inside the transition the disk is the source's own.
    EXPECT_EQ(seamless.sample(static_cast<int>(limb.centerX), static_cast<int>(limb.centerY)),
              source.sample(static_cast<int>(limb.centerX), static_cast<int>(limb.centerY)));
}

// On the long side of an oval disk, where a circle's composite would gain the disk itself into
// a bright crescent: the mean levels 1 to 8 px beyond the true limb, within 20 degrees of the
// long axis, stay at the edge level of that sector.
class OvalFrame : public SeamlessFrame {};

TEST_P(OvalFrame, FollowsTheLimbWithoutACrescent) {
    Image16 seamless = view;
    composeSeamless(source, seamless, outline, {0, 0});
    const auto sector = [&](const Image16& image, int d) {
        double sum = 0;
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const double dx = x - scene.centreX, dy = y - scene.centreY;
                const double along =
                    dx * std::cos(scene.ovalAngle) + dy * std::sin(scene.ovalAngle);
                const double across =
                    dy * std::cos(scene.ovalAngle) - dx * std::sin(scene.ovalAngle);
                const double r = std::hypot(dx, dy);
                const double scaled =
                    std::hypot(along, across / (1 - scene.flattening)) / scene.radius;
                if (std::abs(across) < 0.35 * r && std::lround(r - r / scaled) == d) {
                    sum += image.sample(x, y);
                    ++count;
                }
            }
        }
        return sum / count;
    };
    double edge = 0;
    for (int d = -8; d <= -4; ++d) {
        edge += sector(seamless, d) / 5;
    }
    for (int d = 1; d <= 8; ++d) {
        EXPECT_LE(sector(seamless, d), edge + 0.03 * kFullScale) << d << " px outside";
    }
}

TEST_P(SeamlessFrame, ThePasteItReplacesShowsTheRing) {
    const fixtures::RadialProfile pasted = profileOf(paste());
    const double edge = pasted.mean(-8, -4);
    double brightest = 0;
    for (int d = 1; d <= 8; ++d) {
        brightest = std::max(brightest, pasted.at(d));
    }
    EXPECT_GT(brightest, edge + 0.03 * kFullScale);
}

// A flat disk of `disk` within `radius` of (cx, cy) on a sky of `sky`, and a prominence view
// of the same frame at four times the gain.
struct FlatFrame {
    Image16 disk, view;
    FlatFrame(int width, int height, double cx, double cy, double radius, std::uint16_t diskLevel,
              std::uint16_t sky)
        : disk(width, height, 1), view(width, height, 1) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const bool inside = std::hypot(x - cx, y - cy) <= radius;
                disk.row(y)[x] = inside ? diskLevel : sky;
                view.row(y)[x] = static_cast<std::uint16_t>(std::min(65535, 4 * disk.row(y)[x]));
            }
        }
    }
};

TEST(SeamlessEdges, ALimbBeyondTheFrameIsComposedAsFarAsTheFrameReaches) {
    // The disk's centre near the right edge: most of the ring lies outside.
    FlatFrame f(60, 80, 55, 40, 30, 30000, 1000);
    Image16 composite = f.view;
    composeSeamless(f.disk, composite, LimbOutline::circle({55, 40, 30}), {0, 0});
    EXPECT_EQ(composite.sample(55, 40), 30000) << "the disk";
    EXPECT_EQ(composite.sample(5, 5), 4000) << "beyond the feather, the view";
    for (int x = 0; x < 60; ++x) {
        const double d = std::abs(x - 55.0) - 30;
        if (d > 0 && d <= 8) {
            EXPECT_LE(composite.sample(x, 40), 30000 + 0.03 * kFullScale) << x;
        }
    }
    // A disk wholly beyond the frame, moved or not, changes nothing.
    Image16 untouched = f.view;
    composeSeamless(f.disk, untouched, LimbOutline::circle({55, 40, 30}), {500, -300});
    EXPECT_EQ(untouched, f.view);
    composeSeamless(f.disk, untouched, LimbOutline::circle({-200, 40, 30}), {0, 0});
    EXPECT_EQ(untouched, f.view);
}

TEST(SeamlessEdges, SmallDisksZeroFeatherAndMismatchedPictures) {
    FlatFrame f(40, 40, 20, 20, 5, 20000, 0);
    Image16 composite = f.view;
    composeSeamless(f.disk, composite, LimbOutline::circle({20, 20, 5}), {0, 0},
                    {.feather = 0, .limbOffset = 0});
    EXPECT_EQ(composite.sample(20, 20), 20000);
    EXPECT_EQ(composite.sample(20, 26), f.view.sample(20, 26)) << "no feather: the view at once";
    Image16 offset = f.view;
    composeSeamless(f.disk, offset, LimbOutline::circle({20, 20, 5}), {0, 0},
                    {.feather = 12, .limbOffset = -50});
    EXPECT_EQ(offset.sample(0, 0), f.view.sample(0, 0));
    Image16 colour(40, 40, 3);
    EXPECT_THROW(composeSeamless(f.disk, colour, LimbOutline::circle({20, 20, 5}), {0, 0}),
                 std::invalid_argument);
}

std::string frameName(const ::testing::TestParamInfo<Frame>& info) {
    std::string name;
    for (char c : info.param.name) {
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Captures, SeamlessFrame, ::testing::ValuesIn(kFrames), frameName);

INSTANTIATE_TEST_SUITE_P(Captures, OvalFrame, ::testing::ValuesIn(ovalFrames()), frameName);

}  // namespace
}  // namespace pyrelume

/*
 * Cuts simulated close-ups of the solar limb out of a larger grey picture. arcWindow chooses the
 * rectangle, and cutCloseUp blurs that part, shifts it by interpolation, then applies gain, noise,
 * clipping and bit depth in that order. Levels are doubles of 0 to 1 until the last step turns
 * them into 16-bit samples. The source can be a real picture from the shared test data, which may
 * be absent.
 */
#include "limb_window.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <random>

#include "image/image_file_reader.h"

namespace pyrelume::fixtures {
namespace {

// Gaussian taps of `sigma`, normalised, out to four sigma.
std::vector<double> gaussianTaps(double sigma) {
    // A sigma of 1.5 gives a radius of 6 and so 13 taps. The count is always odd, which puts the
    // centre tap at index `radius`.
    const int radius = static_cast<int>(std::ceil(4 * sigma));
    std::vector<double> taps(static_cast<std::size_t>(2 * radius + 1));
    double sum = 0;
    for (int i = -radius; i <= radius; ++i) {
        sum += taps[static_cast<std::size_t>(i + radius)] = std::exp(-i * i / (2 * sigma * sigma));
    }
    for (double& tap : taps) {
        tap /= sum;
    }
    return taps;
}

// The picture blurred by a Gaussian within the rectangle [left, left + width) x [top, top +
// height) grown by the blur's reach, the picture's edge pixels repeated beyond it.
GreyPicture blurredPart(const GreyPicture& picture, int left, int top, int width, int height,
                        double sigma) {
    // Without blur a single tap of 1 makes the reach 0, and both passes below just copy;
    // gaussianTaps would divide by zero.
    const std::vector<double> taps = sigma > 0 ? gaussianTaps(sigma) : std::vector<double>{1.0};
    const int reach = static_cast<int>(taps.size() / 2);
    auto source = [&](int x, int y) {
        x = std::clamp(x, 0, picture.width - 1);
        y = std::clamp(y, 0, picture.height - 1);
        return picture.levels[static_cast<std::size_t>(y) * picture.width + x];
    };
    // The Gaussian is separable, so rows are blurred first and columns second: with 13 taps that
    // is 26 products a pixel instead of 169. This buffer holds `reach` extra rows above and below
    // for the second pass, so row y is stored at y + reach.
    std::vector<double> across(static_cast<std::size_t>(width) * (height + 2 * reach));
    for (int y = -reach; y < height + reach; ++y) {
        for (int x = 0; x < width; ++x) {
            double sum = 0;
            for (int i = -reach; i <= reach; ++i) {
                sum += taps[static_cast<std::size_t>(i + reach)] * source(left + x + i, top + y);
            }
            across[static_cast<std::size_t>(y + reach) * width + x] = sum;
        }
    }
    GreyPicture blurred{width, height,
                        std::vector<double>(static_cast<std::size_t>(width) * height)};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            double sum = 0;
            for (int i = -reach; i <= reach; ++i) {
                sum += taps[static_cast<std::size_t>(i + reach)] *
                       across[static_cast<std::size_t>(y + reach + i) * width + x];
            }
            blurred.levels[static_cast<std::size_t>(y) * width + x] = sum;
        }
    }
    return blurred;
}

// Bilinear between pixel centres, the edge pixels repeated.
double bilinear(const GreyPicture& picture, double x, double y) {
    // Stopping at width - 2 and height - 2 keeps the right and lower neighbours inside the
    // picture, which must be at least 2 x 2. On the last column fx becomes 1 and picks that column
    // itself.
    const int x0 = std::clamp(static_cast<int>(std::floor(x)), 0, picture.width - 2);
    const int y0 = std::clamp(static_cast<int>(std::floor(y)), 0, picture.height - 2);
    const double fx = std::clamp(x - x0, 0.0, 1.0), fy = std::clamp(y - y0, 0.0, 1.0);
    auto at = [&](int i, int j) {
        return picture.levels[static_cast<std::size_t>(y0 + j) * picture.width + x0 + i];
    };
    const double upper = at(0, 0) + fx * (at(1, 0) - at(0, 0));
    const double lower = at(0, 1) + fx * (at(1, 1) - at(0, 1));
    return upper + fy * (lower - upper);
}

}  // namespace

GreyPicture greyPicture(const Bitmap32& image) {
    GreyPicture picture{image.width(), image.height(), {}};
    picture.levels.reserve(image.pixels().size());
    for (const Color32 pixel : image.pixels()) {
        picture.levels.push_back(blueOf(pixel) / 255.0);
    }
    return picture;
}

Window arcWindow(const Limb& limb, double atDegrees, double arcDegrees, double sky, double inward) {
    const double at = atDegrees * std::numbers::pi / 180;
    // Half the arc in radians, hence 360 and not 180. It must stay below a quarter turn, or
    // cos(angle - at) below reaches 0.
    const double half = arcDegrees * std::numbers::pi / 360;
    double left = 1e300, right = -1e300, top = 1e300, bottom = -1e300;
    auto include = [&](double x, double y) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    };
    // Bounds are gathered from 65 directions across the arc, ends included, because the extreme
    // points depend on where the arc faces.
    for (int i = 0; i <= 64; ++i) {
        const double angle = at - half + 2 * half * i / 64;
        include(limb.centerX + (limb.radius + sky) * std::cos(angle),
                limb.centerY + (limb.radius + sky) * std::sin(angle));
        // This point lies on the chord between the arc's ends. For radius 100 and an arc of 60
        // degrees its distance from the centre is 100 at the ends and 86.6 in the middle, so the
        // window already reaches 13.4 pixels inside the limb there.
        include(
            limb.centerX + limb.radius * std::cos(angle) * std::cos(half) / std::cos(angle - at),
            limb.centerY + limb.radius * std::sin(angle) * std::cos(half) / std::cos(angle - at));
    }
    // Widens the window only when `inward` goes deeper than the chord.
    include(limb.centerX + (limb.radius - inward) * std::cos(at),
            limb.centerY + (limb.radius - inward) * std::sin(at));
    return {static_cast<int>(std::floor(left)), static_cast<int>(std::floor(top)),
            static_cast<int>(std::ceil(right - left)), static_cast<int>(std::ceil(bottom - top))};
}

std::vector<std::uint16_t> cutCloseUp(const GreyPicture& picture, const CloseUpCut& cut) {
    const Window& w = cut.window;
    // The window's pixel (x, y) shows the picture at (x - shiftX, y - shiftY) of the window.
    const int margin =
        static_cast<int>(std::ceil(std::max(std::abs(cut.shiftX), std::abs(cut.shiftY)))) + 2;
    // The margin is the larger shift rounded up, plus 2: a shift of 1.5 gives 4. Interpolation at
    // the shifted positions thus stays within the blurred part and never repeats its border
    // pixels.
    const GreyPicture blurred =
        blurredPart(picture, w.left - margin, w.top - margin, w.width + 2 * margin,
                    w.height + 2 * margin, cut.seeingSigma);
    std::mt19937 random(cut.seed);
    std::normal_distribution<double> noise(0.0, cut.noise);
    // For 12 bits the step is 16 and the top 65520, the largest multiple of 16 that fits. A level
    // of 0.5 gives 32760, which rounds to 2048 steps and is stored as 32768. For 16 bits the step
    // is 1 and the top 65535.
    const double step = std::ldexp(1.0, 16 - cut.bits);
    const double top = 65535 - (step - 1);
    std::vector<std::uint16_t> samples(static_cast<std::size_t>(w.width) * w.height);
    for (int y = 0; y < w.height; ++y) {
        for (int x = 0; x < w.width; ++x) {
            // Gain comes before noise and clipping after both, so an area at 0.8 with a gain of
            // 1.5 reaches 1.2 and stays flat white unless the noise falls below -0.2.
            double level =
                cut.gain * bilinear(blurred, x + margin - cut.shiftX, y + margin - cut.shiftY);
            if (cut.noise > 0) {
                level += noise(random);
            }
            const double full = std::clamp(level, 0.0, 1.0) * top;
            samples[static_cast<std::size_t>(y) * w.width + x] =
                static_cast<std::uint16_t>(std::floor(full / step + 0.5) * step);
        }
    }
    return samples;
}

Bitmap32 cutCloseUpImage(const GreyPicture& picture, const CloseUpCut& cut) {
    const std::vector<std::uint16_t> samples = cutCloseUp(picture, cut);
    Bitmap32 image(cut.window.width, cut.window.height);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const auto level = static_cast<std::uint8_t>(samples[i] >> 8);
        image.pixels()[i] = color32(255, level, level, level);
    }
    return image;
}

Bitmap32 realStack(const std::string& name) {
    const std::filesystem::path file =
        std::filesystem::path(PYRELUME_SHARED_TESTDATA) / "real" / name;
    if (!std::filesystem::exists(file)) {
        return {};
    }
    return readImageFile(file.string());
}

// Check for an empty picture before passing it to cutCloseUp, whose clamps need at least one
// pixel.
GreyPicture realFullDisk() {
    return greyPicture(realStack("full-disk-stack.png"));
}

}  // namespace pyrelume::fixtures

/*
 * Computes pixels for the viewer: a backdrop gradient and a copy of an image scaled to fit. Both
 * look positions up in a table built beforehand, so the pixel loops only copy colours. The scaling
 * picks nearest source pixels without blending, and it enlarges small images as well as shrinking
 * large ones.
 */
#include "shell/view_math.h"

#include <algorithm>
#include <vector>

#include "image/checked.h"

namespace pyrelume {
namespace {

// The source column (or row) each of `fitted` target columns takes from `size` source ones.
std::vector<int> nearestSources(int size, int fitted) {
    // For size 10 and fitted 4 the ratio is 2.5, which gives sources 0, 2, 5 and 7.
    std::vector<int> sources(static_cast<std::size_t>(fitted));
    // A single target takes the middle source, 4 of 10, where the general formula would take the
    // first.
    if (fitted == 1) {
        sources[0] = (size - 1) / 2;
        return sources;
    }
    const float ratio = static_cast<float>(static_cast<double>(size) / fitted);
    for (int i = 0; i < fitted; ++i) {
        const auto source = static_cast<int>(i * static_cast<double>(ratio));
        // The ratio was rounded to float and may be slightly too large, so the cap keeps the last
        // index inside the image.
        sources[static_cast<std::size_t>(i)] = std::min(source, size - 1);
    }
    return sources;
}

}  // namespace

std::int32_t Clamp(std::int32_t value, std::int32_t min, std::int32_t max) {
    if (value < min) {
        return min;
    }
    return value > max ? max : value;
}

Bitmap32 backgroundGradient(int width, int height) {
    const int n = std::max(width, height);
    constexpr int kStart[3] = {0, 128, 128};
    constexpr int kEnd[3] = {192, 192, 192};
    std::vector<Color32> colours(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        std::uint8_t channel[3];
        for (int c = 0; c < 3; ++c) {
            // With n = 4 the first channel runs 0, 48, 96, 144: the end colour is approached but
            // not reached, as i stops at n - 1.
            const double value = static_cast<double>(kStart[c] * (n - i) + kEnd[c] * i) / n;
            channel[c] = static_cast<std::uint8_t>(Clamp(roundToInt32(value), 0, 255));
        }
        colours[static_cast<std::size_t>(i)] = color32(255, channel[0], channel[1], channel[2]);
    }
    Bitmap32 background(width, height);
    for (int y = 0; y < height; ++y) {
        Color32* row = background.row(y);
        for (int x = 0; x < width; ++x) {
            // The larger coordinate picks the colour, so each colour forms a corner-shaped band
            // around the top left. It stays below n because n is the longer side.
            row[x] = colours[static_cast<std::size_t>(std::max(x, y))];
        }
    }
    return background;
}

Bitmap32 fitToViewer(const Bitmap32& image, int viewerWidth, int viewerHeight) {
    const int width = image.width();
    const int height = image.height();
    const double scaleX = static_cast<double>(viewerWidth) / width;
    const double scaleY = static_cast<double>(viewerHeight) / height;
    // The smaller scale lets both sides fit: 200x100 in a 100x100 viewer gives 0.5 and 1, so the
    // result is 100x50.
    const float scale = static_cast<float>(scaleX < scaleY ? scaleX : scaleY);
    const std::int32_t fittedWidth = roundToInt32(width * static_cast<double>(scale));
    const std::int32_t fittedHeight = roundToInt32(height * static_cast<double>(scale));
    if (fittedWidth == width && fittedHeight == height) {
        return image;
    }
    Bitmap32 fitted(fittedWidth, fittedHeight);
    const std::vector<int> columns = nearestSources(width, fittedWidth);
    const std::vector<int> rows = nearestSources(height, fittedHeight);
    for (int y = 0; y < fittedHeight; ++y) {
        const Color32* source = image.row(rows[static_cast<std::size_t>(y)]);
        Color32* target = fitted.row(y);
        for (int x = 0; x < fittedWidth; ++x) {
            target[x] = source[columns[static_cast<std::size_t>(x)]];
        }
    }
    return fitted;
}

}  // namespace pyrelume

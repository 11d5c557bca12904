#include "disk/orientation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include "image/bitmap32.h"

namespace pyrelume {
namespace {

// Catmull-Rom weights for the four samples around a position t past the second.
std::array<double, 4> cubicWeights(double t) {
    const double t2 = t * t;
    const double t3 = t2 * t;
    return {(-t3 + 2 * t2 - t) / 2, (3 * t3 - 5 * t2 + 2) / 2, (-3 * t3 + 4 * t2 + t) / 2,
            (t3 - t2) / 2};
}

// The 4 x 4 source pixels around a real position and their Catmull-Rom weights, the same for
// every channel; edge pixels repeat beyond the source's sides.
struct Neighbourhood {
    std::array<int, 4> xs;
    std::array<int, 4> ys;
    std::array<double, 4> wx;
    std::array<double, 4> wy;
};

// A picture's samples as the view reads them, 16 bits deep: an Image16's as they are, a
// Bitmap32's bytes widened as they are read (x 257), so that an 8-bit result is never widened
// whole.
struct WideSamples {
    const Image16& image;
    int width() const { return image.width(); }
    int height() const { return image.height(); }
    int channels() const { return image.channels(); }
    double at(int x, int y, int channel) const { return image.sample(x, y, channel); }
};

// A gray bitmap's bytes, and a colour bitmap's red, green and blue, their rows looked up once
// (a bitmap finds its rows through its shared storage): one class each, so that the
// interpolation's inner loop asks no question of the bitmap.
class GrayBytes {
public:
    explicit GrayBytes(const Bitmap32& image) : width_(image.width()) {
        for (int y = 0; y < image.height(); ++y) {
            rows_.push_back(image.grayRow(y));
        }
    }
    int width() const { return width_; }
    int height() const { return static_cast<int>(rows_.size()); }
    int channels() const { return 1; }
    double at(int x, int y, int) const { return rows_[static_cast<std::size_t>(y)][x] * 257.0; }

private:
    int width_;
    std::vector<const std::uint8_t*> rows_;
};

class ColourBytes {
public:
    explicit ColourBytes(const Bitmap32& image) : width_(image.width()) {
        for (int y = 0; y < image.height(); ++y) {
            rows_.push_back(image.row(y));
        }
    }
    int width() const { return width_; }
    int height() const { return static_cast<int>(rows_.size()); }
    int channels() const { return 3; }
    double at(int x, int y, int channel) const {
        // Color32 is 0xAARRGGBB: red, green and blue lie 16, 8 and 0 bits up.
        const Color32 pixel = rows_[static_cast<std::size_t>(y)][x];
        return ((pixel >> (16 - 8 * channel)) & 0xFFu) * 257.0;
    }

private:
    int width_;
    std::vector<const Color32*> rows_;
};

// Nothing for a position beyond the source.
template <typename Samples>
std::optional<Neighbourhood> neighbourhoodAt(const Samples& source, double x, double y) {
    const int x0 = static_cast<int>(std::floor(x));
    const int y0 = static_cast<int>(std::floor(y));
    if (x0 < 0 || y0 < 0 || x0 >= source.width() || y0 >= source.height()) {
        return std::nullopt;
    }
    Neighbourhood around{{}, {}, cubicWeights(x - x0), cubicWeights(y - y0)};
    for (int k = 0; k < 4; ++k) {
        around.xs[static_cast<std::size_t>(k)] = std::clamp(x0 - 1 + k, 0, source.width() - 1);
        around.ys[static_cast<std::size_t>(k)] = std::clamp(y0 - 1 + k, 0, source.height() - 1);
    }
    return around;
}

// The interpolated sample of `channel`, held within the four nearest samples.
template <typename Samples>
double sampleAt(const Samples& source, const Neighbourhood& around, int channel) {
    double sum = 0;
    double low = 65535;
    double high = 0;
    for (std::size_t j = 0; j < 4; ++j) {
        double rowSum = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            const double value = source.at(around.xs[i], around.ys[j], channel);
            rowSum += around.wx[i] * value;
            if ((i == 1 || i == 2) && (j == 1 || j == 2)) {
                low = std::min(low, value);
                high = std::max(high, value);
            }
        }
        sum += around.wy[j] * rowSum;
    }
    return std::clamp(sum, low, high);
}

// The median of the samples of `channel` along the source's four edges.
template <typename Samples>
double borderMedian(const Samples& source, int channel) {
    std::vector<double> border;
    for (int x = 0; x < source.width(); ++x) {
        border.push_back(source.at(x, 0, channel));
        border.push_back(source.at(x, source.height() - 1, channel));
    }
    for (int y = 0; y < source.height(); ++y) {
        border.push_back(source.at(0, y, channel));
        border.push_back(source.at(source.width() - 1, y, channel));
    }
    const auto middle = border.begin() + static_cast<std::ptrdiff_t>(border.size() / 2);
    std::nth_element(border.begin(), middle, border.end());
    return *middle;
}

template <typename Samples>
Image16 orientSamples(const Samples& source, const OrientedView& view, int sourceBits) {
    const int rows = view.rows > 0 ? view.rows : view.side;
    checkImageSize(view.side, rows);
    Image16 result(view.side, rows, source.channels(), view.background);
    result.setSourceBits(sourceBits);
    if (source.width() == 0 || source.height() == 0 || view.side == 0) {
        return result;
    }
    const double scale = 2 * view.halfWidth / view.side;  // source pixels an output pixel
    const double angle = view.clockwiseDegrees * std::numbers::pi / 180;
    const double cosine = std::cos(angle);
    const double sine = std::sin(angle);
    const double middleX = (view.side - 1) / 2.0;
    const double middleY = (rows - 1) / 2.0;
    const bool mirrorX = view.flip == Flip::Horizontal || view.flip == Flip::Both;
    const bool mirrorY = view.flip == Flip::Vertical || view.flip == Flip::Both;
    std::vector<double> sky(static_cast<std::size_t>(source.channels()), view.background);
    for (int c = 0; view.fillWithSky && c < source.channels(); ++c) {
        sky[static_cast<std::size_t>(c)] = borderMedian(source, c);
    }
    for (int v = 0; v < rows; ++v) {
        std::uint16_t* row = result.row(v);
        for (int u = 0; u < view.side; ++u) {
            // Undo the turn (y grows downwards), then the mirrors, about the disk's centre.
            const double dx = (u - middleX) * scale;
            const double dy = (v - middleY) * scale;
            const double sx = dx * cosine + dy * sine;
            const double sy = -dx * sine + dy * cosine;
            const double x = view.centreX + (mirrorX ? -sx : sx);
            const double y = view.centreY + (mirrorY ? -sy : sy);
            const std::optional<Neighbourhood> around = neighbourhoodAt(source, x, y);
            for (int c = 0; c < source.channels(); ++c) {
                const double value =
                    around ? sampleAt(source, *around, c) : sky[static_cast<std::size_t>(c)];
                row[static_cast<std::size_t>(u) * source.channels() + c] =
                    static_cast<std::uint16_t>(std::lround(value));
            }
        }
    }
    return result;
}

}  // namespace

Image16 orientView(const Image16& source, const OrientedView& view) {
    return orientSamples(WideSamples{source}, view, source.sourceBits());
}

Image16 orientView(const Bitmap32& source, const OrientedView& view) {
    return source.isGray() ? orientSamples(GrayBytes(source), view, 8)
                           : orientSamples(ColourBytes(source), view, 8);
}

}  // namespace pyrelume

#include "limb_edges.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

namespace pyrelume {

namespace {

// A limb brightened by a spicule rim or prominences stays below this share of the way from
// the sky to the disk just inside it; the first step of a limb that falls in two reaches above.
constexpr double kDiskShare = 0.25;
// The steepest point of the fall into the sky lies within this many pixels (or three
// smoothing widths) of the last point above that share.
constexpr double kFallReach = 4;
// An edge weaker than this part of the median edge is not the limb.
constexpr double kWeakEdge = 0.3;

// The blue byte of each pixel, read between pixel centres by bilinear interpolation.
class GreyImage {
public:
    explicit GreyImage(const Bitmap32& image)
        : pixels_(image.pixels().data()), width_(image.width()), height_(image.height()) {}

    int width() const { return width_; }
    int height() const { return height_; }

    // (x, y) within [0, width - 1] x [0, height - 1].
    float at(double x, double y) const {
        const int x0 = std::clamp(static_cast<int>(std::floor(x)), 0, width_ - 2);
        const int y0 = std::clamp(static_cast<int>(std::floor(y)), 0, height_ - 2);
        const float fx = static_cast<float>(x - x0), fy = static_cast<float>(y - y0);
        const Color32* p = pixels_ + static_cast<std::ptrdiff_t>(y0) * width_ + x0;
        const float top = lerp(blueOf(p[0]), blueOf(p[1]), fx);
        const float bottom = lerp(blueOf(p[width_]), blueOf(p[width_ + 1]), fx);
        return top + fy * (bottom - top);
    }

private:
    static float lerp(float a, float b, float f) { return a + f * (b - a); }

    const Color32* pixels_;
    int width_;
    int height_;
};

// A Gaussian (sigma `smoothing` pixels) and its derivative for samples `step` pixels apart:
// the level of a profile, and its slope scaled so that a ramp of one grey level per pixel
// gives 1.
class ProfileFilter {
public:
    ProfileFilter(double step, double smoothing)
        : step_(step), halfWidth_(static_cast<int>(std::ceil(3 * smoothing / step))) {
        const double sigma = smoothing / step;
        double levelSum = 0, slopeSum = 0;
        for (int j = -halfWidth_; j <= halfWidth_; ++j) {
            const double weight = std::exp(-j * j / (2 * sigma * sigma));
            levelTaps_.push_back(static_cast<float>(weight));
            slopeTaps_.push_back(static_cast<float>(j * weight));
            levelSum += weight;
            slopeSum += j * weight * j * step;
        }
        for (float& tap : levelTaps_) {
            tap = static_cast<float>(tap / levelSum);
        }
        for (float& tap : slopeTaps_) {
            tap = static_cast<float>(tap / slopeSum);
        }
    }

    double step() const { return step_; }
    int halfWidth() const { return halfWidth_; }

    // At samples[halfWidth()].
    float level(const float* samples) const { return apply(levelTaps_, samples); }
    float slope(const float* samples) const { return apply(slopeTaps_, samples); }

private:
    static float apply(const std::vector<float>& taps, const float* samples) {
        float sum = 0;
        for (std::size_t j = 0; j < taps.size(); ++j) {
            sum += taps[j] * samples[j];
        }
        return sum;
    }

    double step_;
    int halfWidth_;
    std::vector<float> levelTaps_;
    std::vector<float> slopeTaps_;
};

struct LimbEdge {
    EdgePoint point;
    float strength;  // grey levels per pixel
    double width;    // Gaussian width (sigma) of the fall, smoothing included, pixels
};

// One ray's profile, smoothed, and its slope, at samples `step` apart from `first`.
struct Profile {
    double first = 0;
    std::vector<float> samples, levels, slopes;
};

// The part [first, last] of the ray from (x, y) along (dx, dy) that lies inside the frame, where
// the bilinear read works; empty (first > last) when it misses the frame.
std::array<double, 2> insideFrame(const GreyImage& grey, double x, double y, double dx, double dy) {
    constexpr double kFar = std::numeric_limits<double>::infinity();
    double first = -kFar, last = kFar;
    const auto clip = [&](double from, double direction, double size) {
        if (direction == 0) {
            if (from < 0 || from > size - 1) {
                first = kFar;
            }
            return;
        }
        const double a = -from / direction, b = (size - 1 - from) / direction;
        first = std::max(first, std::min(a, b));
        last = std::min(last, std::max(a, b));
    };
    clip(x, dx, grey.width());
    clip(y, dy, grey.height());
    return {first, last};
}

// Reads the band along the ray, cut short where the frame ends; false when too little of it
// lies in the frame.
bool readProfile(const GreyImage& grey, const RayBand& band, const ProfileFilter& filter, double dx,
                 double dy, Profile& profile) {
    const double step = filter.step();
    const double reach = filter.halfWidth() * step;
    const auto [frameFirst, frameLast] = insideFrame(grey, band.centerX, band.centerY, dx, dy);
    const double first = std::max(band.inner, frameFirst + reach);
    const double last = std::min(band.outer, frameLast - reach);
    if (!(last - first >= 2 * step)) {
        return false;
    }
    const int count = static_cast<int>((last - first) / step) + 1;
    profile.first = first;
    profile.samples.resize(static_cast<std::size_t>(count + 2 * filter.halfWidth()));
    for (std::size_t i = 0; i < profile.samples.size(); ++i) {
        const double t = first + (static_cast<double>(i) - filter.halfWidth()) * step;
        profile.samples[i] = grey.at(band.centerX + t * dx, band.centerY + t * dy);
    }
    profile.levels.resize(static_cast<std::size_t>(count));
    profile.slopes.resize(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
        profile.levels[k] = filter.level(profile.samples.data() + k);
        profile.slopes[k] = filter.slope(profile.samples.data() + k);
    }
    return true;
}

// The last sample still kDiskShare of the way from the sky (the darkest level on the ray) up
// to the disk (the brightest); nothing when the disk runs on to the end of the band, where the
// fall into the sky, if any, lies beyond what was read.
std::optional<int> lastOnDisk(const std::vector<float>& levels) {
    const auto [darkest, brightest] = std::minmax_element(levels.begin(), levels.end());
    const float threshold = *darkest + static_cast<float>(kDiskShare) * (*brightest - *darkest);
    int k = static_cast<int>(levels.size()) - 1;
    while (k >= 0 && levels[k] < threshold) {
        --k;
    }
    if (k < 0 || k == static_cast<int>(levels.size()) - 1) {
        return std::nullopt;
    }
    return k;
}

// The steepest fall within reach of `near`, placed to a fraction of a sample by a parabola
// through the slope there and at its two neighbours. Nothing where the profile does not fall,
// or where the slope steepens on beyond the reach: the fall then has no steepest point of its
// own, only a shoulder on a steeper fall further in (a limb in two steps blurred together), or
// goes on beyond the ends of the profile.
std::optional<double> steepestFallNear(const std::vector<float>& slopes, int near, int reach) {
    const int count = static_cast<int>(slopes.size());
    const int from = std::max(0, near - reach), to = std::min(count - 1, near + reach);
    const int k = static_cast<int>(
        std::min_element(slopes.begin() + from, slopes.begin() + to + 1) - slopes.begin());
    if (k == from || k == to || slopes[k] >= 0) {
        return std::nullopt;
    }
    const double before = slopes[k - 1], here = slopes[k], after = slopes[k + 1];
    const double curvature = before - 2 * here + after;
    return k + (curvature > 0 ? 0.5 * (before - after) / curvature : 0.0);
}

// The Gaussian width (sigma) of the fall whose steepest point, `strength` grey levels a pixel,
// is sample k: a blurred step is halfway down there and falls by its height over sqrt(2 pi)
// sigma a pixel.
double fallWidth(const std::vector<float>& levels, std::size_t k, float strength) {
    const float darkest = *std::min_element(levels.begin(), levels.end());
    return 2 * (levels[k] - darkest) / (strength * std::sqrt(2 * std::numbers::pi));
}

std::optional<LimbEdge> edgeOnRay(const GreyImage& grey, const RayBand& band,
                                  const ProfileFilter& filter, double angle, Profile& profile) {
    const double dx = std::cos(angle), dy = std::sin(angle);
    if (!readProfile(grey, band, filter, dx, dy, profile)) {
        return std::nullopt;
    }
    const std::optional<int> last = lastOnDisk(profile.levels);
    if (!last) {
        return std::nullopt;
    }
    const double step = filter.step();
    const int reach =
        static_cast<int>(std::ceil(std::max(kFallReach, filter.halfWidth() * step) / step));
    const std::optional<double> at = steepestFallNear(profile.slopes, *last, reach);
    if (!at) {
        return std::nullopt;
    }
    const double t = profile.first + *at * step;
    const auto k = static_cast<std::size_t>(std::lround(*at));
    const float strength = -profile.slopes[k];
    return LimbEdge{{band.centerX + t * dx, band.centerY + t * dy},
                    strength,
                    fallWidth(profile.levels, k, strength)};
}

float medianOf(std::vector<float> values) {
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

}  // namespace

LimbEdges limbEdges(const Bitmap32& image, const RayBand& band, const Sampling& sampling) {
    const GreyImage grey(image);
    const ProfileFilter filter(sampling.step, sampling.smoothing);
    Profile profile;
    std::vector<std::optional<LimbEdge>> edges(static_cast<std::size_t>(sampling.rays));
    std::vector<float> strengths, widths;
    for (int ray = 0; ray < sampling.rays; ++ray) {
        const double angle = 2 * std::numbers::pi * ray / sampling.rays;
        edges[ray] = edgeOnRay(grey, band, filter, angle, profile);
        if (edges[ray]) {
            strengths.push_back(edges[ray]->strength);
            widths.push_back(static_cast<float>(edges[ray]->width));
        }
    }
    LimbEdges found{std::vector<std::optional<EdgePoint>>(edges.size()), 0};
    if (strengths.empty()) {
        return found;
    }
    const float weak = static_cast<float>(kWeakEdge) * medianOf(strengths);
    for (std::size_t ray = 0; ray < edges.size(); ++ray) {
        if (edges[ray] && edges[ray]->strength >= weak) {
            found.points[ray] = edges[ray]->point;
        }
    }
    const double width = medianOf(widths);
    found.blur = std::sqrt(std::max(0.0, width * width - sampling.smoothing * sampling.smoothing));
    return found;
}

}  // namespace pyrelume

#include "disk/auto_limb.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "disk/robust_circle.h"
#include "sun_estimate.h"

namespace pyrelume {

namespace {

constexpr double kMinRadius = 10;
// Beyond these a circle is no longer a fair model of the limb.
constexpr double kMaxRoundAxisRatio = 1.01;
constexpr double kMaxGoodRms = 3.0;
constexpr int kMinPoints = 20;

// How the rays read the profile: samples `step` pixels apart, differentiated with a derivative
// of Gaussian `smoothing` pixels wide (sigma).
struct Sampling {
    int rays;
    double step;
    double smoothing;
};

// The first rays search a wide band around the rough radius, with about this many samples
// along each, smoothed enough to see a soft limb through noise. At least a pixel apart: on a
// large disk they skip pixels, which only costs the search some precision.
constexpr int kSearchRays = 360;
constexpr double kSearchInner = 0.6;
constexpr double kSearchOuter = 1.4;
constexpr double kSearchSamples = 400;
constexpr double kSearchSmoothing = 1.5;  // in steps
// Later rays, from the fitted centre, search a narrow band. Their smoothing is a compromise: a
// wider one places the edge more evenly wherever the limb falls between pixel centres, but it
// reaches further into the steep darkening just inside the limb, which pulls the edge inward.
// At 0.7 pixel and with strong darkening (u = 0.6) the radius comes out about 0.07 pixel short
// at a radius of 180 pixels, 0.14 at 35; at 1 pixel, 0.1 and 0.19.
constexpr Sampling kRefine{720, 0.5, 0.7};
constexpr double kRefineBand = 0.02;  // of the radius, each side of the limb
constexpr double kMinRefineBand = 8;  // pixels
constexpr int kMaxRefinements = 4;
constexpr double kSettledShift = 0.25;  // pixels the centre may still move
// An edge weaker than this part of the median edge is not the limb (a disk cut by the frame, a
// filament lying across the limb).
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

// The taps of a derivative of Gaussian (sigma `smoothing` pixels) for samples `step` pixels
// apart, scaled so that a ramp of one grey level per pixel gives 1.
class DerivativeKernel {
public:
    DerivativeKernel(double step, double smoothing) : step_(step) {
        const double sigma = smoothing / step;
        halfWidth_ = static_cast<int>(std::ceil(3 * sigma));
        double scale = 0;
        for (int j = -halfWidth_; j <= halfWidth_; ++j) {
            const double tap = j * std::exp(-j * j / (2 * sigma * sigma));
            taps_.push_back(static_cast<float>(tap));
            scale += tap * j * step;
        }
        for (float& tap : taps_) {
            tap = static_cast<float>(tap / scale);
        }
    }

    double step() const { return step_; }
    int halfWidth() const { return halfWidth_; }

    // The derivative at samples[halfWidth()].
    float at(const float* samples) const {
        float sum = 0;
        for (std::size_t j = 0; j < taps_.size(); ++j) {
            sum += taps_[j] * samples[j];
        }
        return sum;
    }

private:
    double step_;
    int halfWidth_ = 0;
    std::vector<float> taps_;
};

struct RayBand {
    double centerX, centerY;
    double inner, outer;  // distances from the centre searched for the limb
};

struct LimbEdge {
    EdgePoint point;
    float strength;  // grey levels per pixel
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

// The steepest fall of the profile along one ray within the band, placed to a fraction of a
// sample by a parabola through the derivative at the extremum and its two neighbours. No edge
// when the ray leaves the frame before the band ends (the band is then cut short and its
// steepest point may lie at the cut) or when the profile never falls.
std::optional<LimbEdge> edgeOnRay(const GreyImage& grey, const RayBand& band,
                                  const DerivativeKernel& kernel, double angle,
                                  std::vector<float>& profile, std::vector<float>& derivative) {
    const double dx = std::cos(angle), dy = std::sin(angle);
    const double step = kernel.step();
    const double reach = kernel.halfWidth() * step;
    const auto [frameFirst, frameLast] = insideFrame(grey, band.centerX, band.centerY, dx, dy);
    const double first = std::max(band.inner, frameFirst + reach);
    const double last = std::min(band.outer, frameLast - reach);
    if (!(last - first >= 2 * step)) {
        return std::nullopt;
    }
    const int count = static_cast<int>((last - first) / step) + 1;
    profile.resize(static_cast<std::size_t>(count + 2 * kernel.halfWidth()));
    for (std::size_t i = 0; i < profile.size(); ++i) {
        const double t = first + (static_cast<double>(i) - kernel.halfWidth()) * step;
        profile[i] = grey.at(band.centerX + t * dx, band.centerY + t * dy);
    }
    derivative.resize(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
        derivative[k] = kernel.at(profile.data() + k);
    }
    const auto steepest = std::min_element(derivative.begin(), derivative.end());
    const int k = static_cast<int>(steepest - derivative.begin());
    if (k == 0 || k == count - 1 || *steepest >= 0) {
        return std::nullopt;
    }
    const double before = derivative[k - 1], here = derivative[k], after = derivative[k + 1];
    const double curvature = before - 2 * here + after;
    const double offset = curvature > 0 ? 0.5 * (before - after) / curvature : 0.0;
    const double t = first + (k + offset) * step;
    return LimbEdge{{band.centerX + t * dx, band.centerY + t * dy}, -*steepest};
}

// The limb points found along the band's rays; edges much weaker than most are left out.
std::vector<EdgePoint> limbPoints(const GreyImage& grey, const RayBand& band,
                                  const Sampling& sampling) {
    const DerivativeKernel kernel(sampling.step, sampling.smoothing);
    std::vector<float> profile, derivative;
    std::vector<LimbEdge> edges;
    for (int ray = 0; ray < sampling.rays; ++ray) {
        const double angle = 2 * std::numbers::pi * ray / sampling.rays;
        if (const auto edge = edgeOnRay(grey, band, kernel, angle, profile, derivative)) {
            edges.push_back(*edge);
        }
    }
    std::vector<float> strengths;
    for (const LimbEdge& edge : edges) {
        strengths.push_back(edge.strength);
    }
    std::vector<EdgePoint> points;
    if (strengths.empty()) {
        return points;
    }
    const auto middle = strengths.begin() + static_cast<std::ptrdiff_t>(strengths.size() / 2);
    std::nth_element(strengths.begin(), middle, strengths.end());
    const float weak = static_cast<float>(kWeakEdge) * *middle;
    for (const LimbEdge& edge : edges) {
        if (edge.strength >= weak) {
            points.push_back(edge.point);
        }
    }
    return points;
}

// The part of the disk's area inside the frame (pixel edges at -0.5 and size - 0.5), summed
// over thin vertical strips.
double fractionInsideFrame(const CircleFit& c, int width, int height) {
    constexpr int kStrips = 512;
    const double strip = 2 * c.radius / kStrips;
    double inside = 0;
    for (int i = 0; i < kStrips; ++i) {
        const double x = c.centerX - c.radius + (i + 0.5) * strip;
        if (x < -0.5 || x > width - 0.5) {
            continue;
        }
        const double half =
            std::sqrt(std::max(0.0, c.radius * c.radius - (x - c.centerX) * (x - c.centerX)));
        const double top = std::max(c.centerY - half, -0.5);
        const double bottom = std::min(c.centerY + half, height - 0.5);
        inside += std::max(0.0, bottom - top) * strip;
    }
    return inside / (std::numbers::pi * c.radius * c.radius);
}

std::string tooFewPoints(std::size_t found) {
    return "Too few points of the limb were found (" + std::to_string(found) + "; at least " +
           std::to_string(kMinPoints) + " are needed).";
}

std::string tooSmall(double radius) {
    return "The disk is too small (radius about " + std::to_string(std::lround(radius)) +
           " pixels; at least " + std::to_string(static_cast<int>(kMinRadius)) + " are needed).";
}

std::optional<AutoLimbFit> locateLimb(const Bitmap32& image, std::string& whyNot) {
    const std::optional<CircleFit> rough = estimateSunDisk(image, whyNot);
    if (!rough) {
        return std::nullopt;
    }
    if (rough->radius < kMinRadius) {
        whyNot = tooSmall(rough->radius);
        return std::nullopt;
    }
    const GreyImage grey(image);
    const double searchStep =
        std::max(1.0, (kSearchOuter - kSearchInner) * rough->radius / kSearchSamples);
    std::vector<EdgePoint> points =
        limbPoints(grey,
                   {rough->centerX, rough->centerY, kSearchInner * rough->radius,
                    kSearchOuter * rough->radius},
                   {kSearchRays, searchStep, kSearchSmoothing * searchStep});
    std::optional<RobustCircleFit> fit = fitCircleRobust(points);
    for (int pass = 0; fit && fit->pointsUsed >= kMinPoints && pass < kMaxRefinements; ++pass) {
        const CircleFit& c = fit->circle;
        const double half = std::max(kMinRefineBand, kRefineBand * c.radius);
        points =
            limbPoints(grey, {c.centerX, c.centerY, c.radius - half, c.radius + half}, kRefine);
        const std::optional<RobustCircleFit> refined = fitCircleRobust(points);
        const bool settled =
            refined && std::hypot(refined->circle.centerX - c.centerX,
                                  refined->circle.centerY - c.centerY) < kSettledShift;
        fit = refined;
        if (settled) {
            break;
        }
    }
    if (!fit || fit->pointsUsed < kMinPoints) {
        whyNot = tooFewPoints(fit ? static_cast<std::size_t>(fit->pointsUsed) : points.size());
        return std::nullopt;
    }
    if (fit->circle.radius < kMinRadius) {
        whyNot = tooSmall(fit->circle.radius);
        return std::nullopt;
    }
    if (fractionInsideFrame(fit->circle, image.width(), image.height()) < 0.5) {
        whyNot = "More than half of the disk lies outside the frame.";
        return std::nullopt;
    }
    return AutoLimbFit{fit->circle, fit->rmsResidual, fit->pointsUsed,
                       static_cast<int>(points.size()), fitEllipseRobust(points)};
}

}  // namespace

std::string limbQualityText(const AutoLimbFit& fit) {
    char text[64];
    std::snprintf(text, sizeof text, "RMS %.2f px, axes %.3f", fit.rmsResidual, fit.axisRatio());
    return text;
}

std::string limbQualityWarning(const AutoLimbFit& fit) {
    char text[160];
    if (fit.axisRatio() > kMaxRoundAxisRatio) {
        std::snprintf(text, sizeof text,
                      "the disk is %.1f %% oval (axes %.3f): a circle leaves a crescent of it "
                      "uncovered; make the disk round first",
                      (fit.axisRatio() - 1) * 100, fit.axisRatio());
        return text;
    }
    if (fit.rmsResidual > kMaxGoodRms) {
        std::snprintf(text, sizeof text,
                      "the limb points lie %.1f px RMS from the fitted circle; check the limb",
                      fit.rmsResidual);
        return text;
    }
    return {};
}

std::optional<AutoLimbFit> findLimb(const Bitmap32& image, std::string* whyNot) {
    std::string reason;
    std::optional<AutoLimbFit> fit = locateLimb(image, reason);
    if (!fit && whyNot != nullptr) {
        *whyNot = reason;
    }
    return fit;
}

}  // namespace pyrelume

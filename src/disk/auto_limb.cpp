#include "disk/auto_limb.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "disk/robust_circle.h"
#include "limb_coverage.h"
#include "limb_edges.h"
#include "sun_estimate.h"

namespace pyrelume {

namespace {

constexpr double kMinRadius = 10;
// Beyond these a circle is no longer a fair model of the limb.
constexpr double kMaxRoundAxisRatio = 1.01;
constexpr double kMaxGoodRms = 3.0;
constexpr double kMaxGapDegrees = 45;
constexpr int kMinPoints = 20;

// The first rays search a wide band around the rough radius, with about this many samples
// along each, smoothed enough to see a soft limb through noise. At least a pixel apart: on a
// large disk they skip pixels, which only costs the search some precision.
constexpr int kSearchRays = 360;
constexpr double kSearchInner = 0.6;
constexpr double kSearchOuter = 1.4;
constexpr double kSearchSamples = 400;
constexpr double kSearchSmoothing = 1.5;  // in steps
// Later rays, from the fitted centre, search a band around the fitted limb. Their smoothing is
// a compromise: a wider one places the edge more evenly wherever the limb falls between pixel
// centres, but it reaches further into the steep darkening just inside the limb, which pulls
// the edge inward. At 0.7 pixel and with strong darkening (u = 0.6) the radius comes out about
// 0.07 pixel short at a radius of 180 pixels, 0.14 at 35; at 1 pixel, 0.1 and 0.19.
// On a blurred limb the smoothing follows the blur, which then dominates where the edge falls
// anyway, to keep noise from breaking a fall into several.
constexpr Sampling kRefine{720, 0.5, 0.7};
constexpr double kSmoothingPerBlur = 0.5;
// The band reaches past where a circle misses the limb of a disk a few percent oval, and past
// both steps of a limb that falls in two, 10 to 20 pixels apart.
constexpr double kRefineBand = 0.06;    // of the radius, each side of the limb
constexpr double kMinRefineBand = 24;   // pixels
constexpr double kMaxRefineBand = 0.5;  // of the radius
constexpr int kMaxRefinements = 4;
constexpr double kSettledShift = 0.25;  // pixels the centre may still move

// How the rays search a limb: how many, first about the rough circle and then around the fitted
// limb, and whether the first ones search a wide band about the rough radius or only the band
// about the rough limb that the later ones search.
struct RayCounts {
    int search;
    int refine;
    bool nearRough = false;
};
constexpr RayCounts kDiskRays{kSearchRays, kRefine.rays};
// An arc of a large disk is read by rays this many pixels apart along the limb, as close as
// findLimb's rays lie on a disk of radius 230: enough limb points on a short arc to fix it.
constexpr double kArcRaySpacing = 2;
// A limb straighter than a circle this many frame diagonals in radius fixes no circle.
constexpr double kMaxArcRadius = 20;
// Of the directions in which the limb crosses the frame, the part in which the arc's fit must
// keep a limb point for the arc to be one.
constexpr double kMinArcKept = 0.5;

// Beyond this noise share (see RoughDisk) the rays read a smoothed copy of the image: each
// ray's own smoothing is a pixel or less, and noise a tenth of the step to the disk already
// lifts the sky beyond the limb above the quarter of the way up by which a ray finds the
// fall, so that faint, noisy disks were "found" tens of pixels outside their limb.
constexpr double kCleanNoiseShare = 0.05;
// The smoothing brings the noise to about 1/40 of the step: a 2-D Gaussian of sigma s pixels
// divides white noise by 2 sqrt(pi) s.
constexpr double kSmoothingPerNoiseShare = 40 / (2 * 1.7724538509055159);
// Never so wide that it blurs a small disk away.
constexpr double kMaxSmoothingShareOfRadius = 1.0 / 30;

// The grey levels (blue bytes) of the image under a Gaussian of `sigma` pixels, as a gray
// picture; the edge pixels repeat beyond the frame. Each pass adds one tap's share of a whole
// row at a time, which the compiler runs on vectors.
Bitmap32 smoothedGrey(const Bitmap32& image, double sigma) {
    const int half = static_cast<int>(std::ceil(3 * sigma));
    std::vector<float> taps(static_cast<std::size_t>(2 * half + 1));
    float total = 0;
    for (int j = -half; j <= half; ++j) {
        total += taps[static_cast<std::size_t>(j + half)] =
            static_cast<float>(std::exp(-j * j / (2 * sigma * sigma)));
    }
    for (float& tap : taps) {
        tap /= total;
    }
    const auto width = static_cast<std::size_t>(image.width());
    const int height = image.height();
    std::vector<float> across(width * static_cast<std::size_t>(height));
    std::vector<float> padded(width + taps.size() - 1);
    for (int y = 0; y < height; ++y) {
        const Color32* row = image.row(y);
        for (std::size_t i = 0; i < padded.size(); ++i) {
            const std::ptrdiff_t x = std::clamp<std::ptrdiff_t>(
                static_cast<std::ptrdiff_t>(i) - half, 0, static_cast<std::ptrdiff_t>(width) - 1);
            padded[i] = blueOf(row[x]);
        }
        float* out = across.data() + static_cast<std::size_t>(y) * width;
        for (std::size_t j = 0; j < taps.size(); ++j) {
            const float tap = taps[j];
            const float* in = padded.data() + j;
            for (std::size_t x = 0; x < width; ++x) {
                out[x] += tap * in[x];
            }
        }
    }
    Bitmap32 smoothed(image.width(), height);
    std::vector<float> sum(width);
    for (int y = 0; y < height; ++y) {
        std::fill(sum.begin(), sum.end(), 0.0f);
        for (int j = -half; j <= half; ++j) {
            const float tap = taps[static_cast<std::size_t>(j + half)];
            const float* in =
                across.data() + static_cast<std::size_t>(std::clamp(y + j, 0, height - 1)) * width;
            for (std::size_t x = 0; x < width; ++x) {
                sum[x] += tap * in[x];
            }
        }
        Color32* out = smoothed.row(y);
        for (std::size_t x = 0; x < width; ++x) {
            const auto level = static_cast<std::uint8_t>(sum[x] + 0.5f);
            out[x] = color32(255, level, level, level);
        }
    }
    return smoothed;
}

// What the rays read: the image itself, or for a noisy one a smoothed copy kept in `storage`.
const Bitmap32& imageForRays(const Bitmap32& image, const RoughDisk& rough, Bitmap32& storage) {
    if (rough.noiseShare <= kCleanNoiseShare) {
        return image;
    }
    const double sigma = std::min(std::max(1.0, kSmoothingPerNoiseShare * rough.noiseShare),
                                  std::max(1.0, kMaxSmoothingShareOfRadius * rough.circle.radius));
    storage = smoothedGrey(image, sigma);
    return storage;
}

std::vector<EdgePoint> foundPoints(const std::vector<std::optional<EdgePoint>>& edges) {
    std::vector<EdgePoint> points;
    for (const std::optional<EdgePoint>& edge : edges) {
        if (edge) {
            points.push_back(*edge);
        }
    }
    return points;
}

RayBand refineBand(const CircleFit& c) {
    const double half =
        std::min(std::max(kMinRefineBand, kRefineBand * c.radius), kMaxRefineBand * c.radius);
    return {c.centerX, c.centerY, c.radius - half, c.radius + half};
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

// The limb found by the rays of the last pass, with the circle fitted to them.
struct RefinedLimb {
    std::vector<std::optional<EdgePoint>> edges;  // by ray
    std::vector<EdgePoint> points;                // the edges found, in ray order
    std::optional<RobustCircleFit> circle;
    CircleFit rays;  // where those rays came from, and the radius about which they searched
};

RefinedLimb refineLimb(const Bitmap32& image, const CircleFit& rough, RayCounts rays) {
    const RayBand searchBand =
        rays.nearRough ? refineBand(rough)
                       : RayBand{rough.centerX, rough.centerY, kSearchInner * rough.radius,
                                 kSearchOuter * rough.radius};
    const double searchStep = std::max(1.0, (searchBand.outer - searchBand.inner) / kSearchSamples);
    RefinedLimb limb;
    limb.rays = rough;
    const LimbEdges search =
        limbEdges(image, searchBand, {rays.search, searchStep, kSearchSmoothing * searchStep});
    const Sampling refine{rays.refine, kRefine.step,
                          std::max(kRefine.smoothing, kSmoothingPerBlur * search.blur)};
    limb.edges = search.points;
    limb.points = foundPoints(limb.edges);
    limb.circle = fitCircleRobust(limb.points);
    for (int pass = 0;
         limb.circle && limb.circle->pointsUsed >= kMinPoints && pass < kMaxRefinements; ++pass) {
        const CircleFit c = limb.circle->circle;
        limb.rays = c;
        limb.edges = limbEdges(image, refineBand(c), refine).points;
        limb.points = foundPoints(limb.edges);
        limb.circle = fitCircleRobust(limb.points);
        if (limb.circle && std::hypot(limb.circle->circle.centerX - c.centerX,
                                      limb.circle->circle.centerY - c.centerY) < kSettledShift) {
            break;
        }
    }
    return limb;
}

// The circle of the last rays, or nothing, with the reason in whyNot, when too few of them
// found the limb or the circle is too small.
const RobustCircleFit* usableCircle(const RefinedLimb& limb, std::string& whyNot) {
    const std::optional<RobustCircleFit>& fit = limb.circle;
    if (!fit || fit->pointsUsed < kMinPoints) {
        whyNot = tooFewPoints(fit ? static_cast<std::size_t>(fit->pointsUsed) : limb.points.size());
        return nullptr;
    }
    if (fit->circle.radius < kMinRadius) {
        whyNot = tooSmall(fit->circle.radius);
        return nullptr;
    }
    return &*fit;
}

AutoLimbFit limbFit(const RefinedLimb& limb, const RobustCircleFit& fit,
                    const std::optional<EllipseInliers>& ellipse, const LimbCoverage& coverage) {
    return AutoLimbFit{fit.circle,
                       fit.rmsResidual,
                       fit.pointsUsed,
                       static_cast<int>(limb.points.size()),
                       ellipse ? std::optional(ellipse->ellipse) : std::nullopt,
                       coverage.directionsKept,
                       coverage.widestGap,
                       coverage.degreesOutsideFrame};
}

LimbCoverage coverageOf(const RefinedLimb& limb, const std::vector<bool>& kept,
                        const RobustCircleFit& fit, const Bitmap32& image) {
    return limbCoverage(limb.edges, kept, {limb.rays.centerX, limb.rays.centerY, fit.circle.radius},
                        image.width(), image.height());
}

std::optional<AutoLimbFit> locateLimb(const Bitmap32& image, std::string& whyNot) {
    const std::optional<RoughDisk> rough = estimateSunDisk(image, whyNot);
    if (!rough) {
        return std::nullopt;
    }
    if (rough->circle.radius < kMinRadius) {
        whyNot = tooSmall(rough->circle.radius);
        return std::nullopt;
    }
    Bitmap32 smoothed;
    const RefinedLimb limb =
        refineLimb(imageForRays(image, *rough, smoothed), rough->circle, kDiskRays);
    const RobustCircleFit* fit = usableCircle(limb, whyNot);
    if (fit == nullptr) {
        return std::nullopt;
    }
    if (fractionInsideFrame(fit->circle, image.width(), image.height()) < 0.5) {
        whyNot = "More than half of the disk lies outside the frame.";
        return std::nullopt;
    }
    const std::optional<EllipseInliers> ellipse = fitEllipseInliers(limb.points);
    return limbFit(limb, *fit, ellipse,
                   coverageOf(limb, ellipse ? ellipse->kept : fit->kept, *fit, image));
}

std::string tooStraight(double radius) {
    return "The limb is too straight to fix a circle (radius about " +
           std::to_string(std::lround(radius)) + " pixels).";
}

// Rays kArcRaySpacing apart along a limb of this radius, once round. The rough circle of an arc
// runs along the limb already, and a wide band about its radius would reach, on a short arc, far
// into the prominences beyond the limb and the disk's own edges inside it.
RayCounts raysAlong(const CircleFit& rough) {
    const int refine =
        static_cast<int>(std::ceil(2 * std::numbers::pi * rough.radius / kArcRaySpacing));
    return {refine, refine, true};
}

std::optional<AutoLimbFit> locateArc(const Bitmap32& image, std::string& whyNot) {
    const std::optional<RoughDisk> rough = estimateLimbArc(image, whyNot);
    if (!rough) {
        return std::nullopt;
    }
    const double maxRadius = kMaxArcRadius * std::hypot(image.width(), image.height());
    if (rough->circle.radius < kMinRadius) {
        whyNot = tooSmall(rough->circle.radius);
        return std::nullopt;
    }
    if (rough->circle.radius > maxRadius) {
        whyNot = tooStraight(rough->circle.radius);
        return std::nullopt;
    }
    Bitmap32 smoothed;
    const RefinedLimb limb =
        refineLimb(imageForRays(image, *rough, smoothed), rough->circle, raysAlong(rough->circle));
    const RobustCircleFit* fit = usableCircle(limb, whyNot);
    if (fit == nullptr) {
        return std::nullopt;
    }
    if (fit->circle.radius > maxRadius) {
        whyNot = tooStraight(fit->circle.radius);
        return std::nullopt;
    }
    const LimbCoverage coverage = coverageOf(limb, fit->kept, *fit, image);
    if (coverage.directionsKept < kMinArcKept) {
        whyNot = "The fit kept limb points in only " +
                 std::to_string(std::lround(100 * coverage.directionsKept)) +
                 " % of the arc within the frame.";
        return std::nullopt;
    }
    return limbFit(limb, *fit, std::nullopt, coverage);
}

}  // namespace

std::string limbQualityText(const AutoLimbFit& fit) {
    char text[128];
    const int length = std::snprintf(
        text, sizeof text, "RMS %.2f px, axes %.3f, %.0f %% of limb, gap %.0f deg",
        fit.outlineRms(), fit.axisRatio(), 100 * fit.directionsKept, fit.widestGap.degrees);
    if (std::lround(fit.degreesOutsideFrame) > 0 && length > 0 &&
        static_cast<std::size_t>(length) < sizeof text) {
        std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length),
                      ", %.0f deg outside the frame", fit.degreesOutsideFrame);
    }
    return text;
}

namespace {

std::string ovalWarning(const AutoLimbFit& fit) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "the disk is %.1f %% oval (axes %.3f): a circle leaves a crescent of it "
                  "uncovered; make the disk round first",
                  (fit.axisRatio() - 1) * 100, fit.axisRatio());
    return text;
}

std::string gapWarning(const LimbGap& gap) {
    const char* why = gap.cause == LimbGapCause::NoEdge
                          ? "no clear edge was found there"
                          : "the edges found there lie off the outline of the rest";
    char text[192];
    std::snprintf(text, sizeof text,
                  "the fit left out %.0f deg of the limb, from %.0f deg clockwise from the right: "
                  "%s; check the limb",
                  gap.degrees, gap.fromDegrees, why);
    return text;
}

std::string rmsWarning(const AutoLimbFit& fit) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "the limb points lie %.1f px RMS from the fitted circle; check the limb",
                  fit.rmsResidual);
    return text;
}

}  // namespace

std::string limbQualityWarning(const AutoLimbFit& fit) {
    std::vector<std::string> reasons;
    if (fit.axisRatio() > kMaxRoundAxisRatio) {
        reasons.push_back(ovalWarning(fit));
    }
    if (fit.widestGap.degrees > kMaxGapDegrees) {
        reasons.push_back(gapWarning(fit.widestGap));
    }
    if (reasons.empty() && fit.rmsResidual > kMaxGoodRms) {
        reasons.push_back(rmsWarning(fit));
    }
    std::string warning;
    for (const std::string& reason : reasons) {
        warning += (warning.empty() ? "" : "; ") + reason;
    }
    return warning;
}

namespace {

using LimbLocator = std::optional<AutoLimbFit> (*)(const Bitmap32&, std::string&);

// The fit, or nothing with the reason in *whyNot when given.
std::optional<AutoLimbFit> reasoned(LimbLocator locate, const Bitmap32& image,
                                    std::string* whyNot) {
    std::string reason;
    std::optional<AutoLimbFit> fit = locate(image, reason);
    if (!fit && whyNot != nullptr) {
        *whyNot = reason;
    }
    return fit;
}

}  // namespace

std::optional<AutoLimbFit> findLimb(const Bitmap32& image, std::string* whyNot) {
    return reasoned(locateLimb, image, whyNot);
}

std::optional<AutoLimbFit> findLimbArc(const Bitmap32& image, std::string* whyNot) {
    return reasoned(locateArc, image, whyNot);
}

}  // namespace pyrelume

/*
 * Sharpens a picture one channel at a time, each as a plane of floats. sharpenImage copies a
 * channel out of the interleaved samples, sharpenPlane deconvolves it, runs the unsharp masks in
 * their listed order and clamps the result to bounds taken from the unsharpened plane, and the
 * rounded values go back into the same picture. One PassCounter spans the channels, so progress
 * runs on from one to the next, and a false answer from the callback leaves as a SharpenCancelled
 * exception. Inactive settings or an empty picture come back unchanged and report no progress.
 */
#include "sharpen/sharpen.h"

#include <algorithm>
#include <cmath>

#include "sharpen/gaussian_blur.h"
#include "sharpen/ringing_guard.h"

namespace pyrelume {
namespace {

// Ringing fades within a few kernel radii; the guard watches twice the widest one.
constexpr int kGuardReachInRadii = 2;

// Gives 0 when there is neither a deconvolution nor a mask.
float widestSigma(const SharpenSettings& settings) {
    float widest = settings.lucyRichardson ? settings.lucyRichardson->sigma : 0.0f;
    for (const UnsharpMask& mask : settings.unsharpMasks) {
        widest = std::max(widest, mask.sigma);
    }
    return widest;
}

// Written so that a value that is not a number becomes black instead of undefined.
std::uint16_t roundToSample(float value) {
    if (!(value > 0)) {
        return 0;
    }
    // Adding a half rounds to nearest, so 99.6 becomes 100. The limit is tested first because
    // converting a float beyond the 16-bit range is undefined.
    return value >= 65535 ? 65535 : static_cast<std::uint16_t>(value + 0.5f);
}

// Counts the passes of a whole picture and tells the caller's progress of each.
class PassCounter {
public:
    PassCounter(const SharpenProgress& progress, int total) : progress_(progress), total_(total) {}

    void pass() { reach(done_ + 1); }
    // A deconvolution that chose fewer iterations than its largest count skips the rest.
    void reach(int done) {
        // A channel that used its full count is already at its end, so the closing call of reach
        // does not report it twice.
        if (done == done_) {
            return;
        }
        done_ = done;
        // An empty callback counts as consent to go on.
        if (progress_ && !progress_({.done = done_, .total = total_})) {
            throw SharpenCancelled();
        }
    }

private:
    // Held by reference, so the callback must outlive the counter.
    const SharpenProgress& progress_;
    int total_;
    int done_ = 0;
};

// The passes sharpenPlane makes over one plane.
int passesPerPlane(const SharpenSettings& settings) {
    if (!settings.active()) {
        return 0;
    }
    // The sum must match the calls of passed in sharpenPlane: the guard, 50 iterations and two
    // masks make 1 + 50 + 2 = 53.
    const int guard = settings.guardBrightEdges ? 1 : 0;
    const int iterations =
        settings.lucyRichardson
            ? settings.lucyRichardson->iterations.value_or(kLargestAutomaticIterations)
            : 0;
    return guard + iterations + static_cast<int>(settings.unsharpMasks.size());
}

}  // namespace

SharpenedPlane sharpenPlane(const Plane& observed, const SharpenSettings& settings, int jobs,
                            const std::function<void()>& afterPass) {
    const auto passed = [&afterPass] {
        if (afterPass) {
            afterPass();
        }
    };
    if (!settings.active() || observed.samples.empty()) {
        return {observed, std::nullopt};
    }
    std::optional<RingingBounds> bounds;
    if (settings.guardBrightEdges) {
        // Measured on the observed plane before any step can add ringing of its own.
        const GaussianKernel kernel = gaussianKernel(widestSigma(settings));
        bounds = ringingBounds(observed, kernel, kGuardReachInRadii * kernel.radius, jobs);
        passed();
    }
    SharpenedPlane result;
    if (settings.lucyRichardson) {
        std::optional<Plane> weights;
        DeconvolutionConstraints constraints;
        if (bounds) {
            weights = clippedSampleWeights(observed);
            // The constraints hold plain pointers, so weights and bounds are declared outside and
            // outlive the deconvolution.
            constraints = {.dataWeights = weights ? &*weights : nullptr,
                           .floor = &bounds->floor,
                           .ceiling = &bounds->ceiling};
        }
        Deconvolved deconvolved =
            deconvolveLucyRichardson(observed, *settings.lucyRichardson, jobs, constraints, passed);
        result.plane = std::move(deconvolved.estimate);
        // Reported only when the settings left the count open.
        if (!settings.lucyRichardson->iterations) {
            result.chosenIterations = deconvolved.iterations;
        }
    } else {
        result.plane = observed;
    }
    for (const UnsharpMask& mask : settings.unsharpMasks) {
        result.plane = applyUnsharpMask(result.plane, mask, jobs);
        passed();
    }
    // The masks run after the constrained deconvolution and can overshoot again, so the bounds are
    // applied once more at the end.
    if (bounds) {
        clampToBounds(result.plane, *bounds);
    }
    return result;
}

SharpenedImage sharpenImage(Image16 source, const SharpenSettings& settings, int jobs,
                            const SharpenProgress& progress) {
    if (!settings.active() || source.empty()) {
        return {std::move(source), {}};
    }
    std::vector<int> chosenIterations;
    const int channels = source.channels();
    const std::span<std::uint16_t> samples = source.samples();
    Plane plane(source.width(), source.height());
    const int planePasses = passesPerPlane(settings);
    PassCounter counter(progress, channels * planePasses);
    for (int channel = 0; channel < channels; ++channel) {
        for (std::size_t i = 0; i < plane.samples.size(); ++i) {
            // With three channels, pixel 2 of channel 1 is sample 2 * 3 + 1 = 7.
            plane.samples[i] = samples[i * channels + channel];
        }
        const SharpenedPlane sharpened =
            sharpenPlane(plane, settings, jobs, [&counter] { counter.pass(); });
        counter.reach((channel + 1) * planePasses);
        for (std::size_t i = 0; i < plane.samples.size(); ++i) {
            samples[i * channels + channel] = roundToSample(sharpened.plane.samples[i]);
        }
        if (sharpened.chosenIterations) {
            chosenIterations.push_back(*sharpened.chosenIterations);
        }
    }
    return {std::move(source), std::move(chosenIterations)};
}

}  // namespace pyrelume

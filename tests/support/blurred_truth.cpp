/*
 * Makes disks with a known sharp picture and the degraded frame a camera would record of them, and
 * measures how far a picture is from the truth. blurredTruth draws the textured disk and hands it
 * to observe, which blurs it by FFT, adds noise and rounds to the camera's depth. closeUpTruth
 * wraps a given picture and leaves the observed plane empty until observe is called. The random
 * sequences are seeded from the scene.
 */
#include "blurred_truth.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <utility>
#include <vector>

namespace pyrelume::fixtures {
namespace {

constexpr double kSky = 800;
constexpr double kDiskLevel = 40000;
// The disk's light falls to 1 - 0.6 = 0.4 of its central value at the limb: from 40000 to 16000
// above the sky.
constexpr double kLimbDarkening = 0.6;
constexpr double kFineContrast = 0.02;
constexpr double kSmoothContrast = 0.03;
// diskError measures out to this share of the radius and closeUpTruth sizes its radius by it, so
// both must use the same value.
constexpr double kMeasuredShare = 0.85;
constexpr double kFullWidthPerSigma = 2.3548200450309493;  // 2 sqrt(2 ln 2)

// White noise on size x size samples, smoothed by a Gaussian of the given sigma (edges
// repeated) and scaled to a standard deviation of 1.
std::vector<double> randomField(int size, double sigma, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::vector<double> field(static_cast<std::size_t>(size) * size);
    for (double& sample : field) {
        sample = unit(random);
    }
    // The kernel is cut at four sigma, where the Gaussian is about 0.0003 of its peak. A sigma of
    // 1 gives 9 weights, a sigma of 6 gives 49.
    const int radius = static_cast<int>(std::ceil(4 * sigma));
    std::vector<double> kernel(2 * radius + 1);
    for (int i = -radius; i <= radius; ++i) {
        // The weights need no normalising, as the field is rescaled at the end.
        kernel[i + radius] = std::exp(-i * i / (2 * sigma * sigma));
    }
    std::vector<double> pass(field.size());
    // A Gaussian is separable, so a pass along rows and one along columns equal the full
    // two-dimensional smoothing at far less cost. The swap makes the second pass read the first
    // one's output.
    for (int axis = 0; axis < 2; ++axis) {
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                double sum = 0;
                for (int i = -radius; i <= radius; ++i) {
                    const int along = std::clamp((axis == 0 ? x : y) + i, 0, size - 1);
                    sum +=
                        kernel[i + radius] * field[axis == 0 ? y * size + along : along * size + x];
                }
                pass[y * size + x] = sum;
            }
        }
        field.swap(pass);
    }
    double mean = 0;
    for (const double sample : field) {
        mean += sample / field.size();
    }
    double variance = 0;
    for (const double sample : field) {
        variance += (sample - mean) * (sample - mean) / field.size();
    }
    for (double& sample : field) {
        sample = (sample - mean) / std::sqrt(variance);
    }
    return field;
}

// The point spread function at offset (x, y), not normalised.
double seeingAt(const DeconvolutionScene& scene, double x, double y) {
    const double squared = x * x + y * y;
    if (scene.profile == SeeingProfile::Gaussian) {
        return std::exp(-squared / (2 * scene.sigma * scene.sigma));
    }
    const double fullWidth = kFullWidthPerSigma * scene.sigma;
    // Chosen so that the profile is at half its peak at half the full width. With sigma 2 and beta
    // 3.5 the full width is 4.71 and alpha about 5.03.
    const double alpha = fullWidth / (2 * std::sqrt(std::pow(2.0, 1 / scene.beta) - 1));
    return std::pow(1 + squared / (alpha * alpha), -scene.beta);
}

// The picture convolved with the seeing by FFT on a canvas wide enough for the profile's
// wings, the picture's edges repeated over the margin.
std::vector<double> blurred(const Plane& picture, const DeconvolutionScene& scene) {
    // The FFT convolution wraps around, so without a margin light from one edge would leak into
    // the opposite one. Sigma 2 gives 32 samples a side, and a picture of 256 a canvas of 320.
    const int margin = static_cast<int>(std::ceil(12 * scene.sigma)) + 8;
    const int width = picture.width + 2 * margin;
    const int height = picture.height + 2 * margin;
    // The transform of real samples is symmetric, so FFTW stores only width / 2 + 1 columns: 161
    // for a width of 320.
    const int half = width / 2 + 1;
    std::vector<double> real(static_cast<std::size_t>(width) * height);
    std::vector<std::complex<double>> spectrum(static_cast<std::size_t>(height) * half);
    std::vector<std::complex<double>> transfer(spectrum.size());
    auto* spectrumData = reinterpret_cast<fftw_complex*>(spectrum.data());
    // The plans are tied to these arrays, which must not be resized while the plans are in use.
    // FFTW_ESTIMATE plans without overwriting them.
    const fftw_plan forward =
        fftw_plan_dft_r2c_2d(height, width, real.data(), spectrumData, FFTW_ESTIMATE);
    const fftw_plan backward =
        fftw_plan_dft_c2r_2d(height, width, spectrumData, real.data(), FFTW_ESTIMATE);

    double total = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The profile's peak belongs at sample 0 with negative offsets wrapped to the far end,
            // so in a width of 320 column 319 means -1. A peak in the middle would shift the
            // picture.
            const int dx = x <= width / 2 ? x : x - width;
            const int dy = y <= height / 2 ? y : y - height;
            total += real[y * width + x] = seeingAt(scene, dx, dy);
        }
    }
    fftw_execute(forward);
    for (std::size_t i = 0; i < spectrum.size(); ++i) {
        // Dividing by the total makes the profile sum to 1, which keeps flat areas at their level.
        // Dividing by the sample count undoes the factor that FFTW's unscaled forward and backward
        // pair adds. The result is kept apart because the next forward run overwrites the
        // spectrum.
        transfer[i] = spectrum[i] / (total * width * height);
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            real[y * width + x] = picture.at(std::clamp(x - margin, 0, picture.width - 1),
                                             std::clamp(y - margin, 0, picture.height - 1));
        }
    }
    fftw_execute(forward);
    for (std::size_t i = 0; i < spectrum.size(); ++i) {
        spectrum[i] *= transfer[i];
    }
    fftw_execute(backward);
    fftw_destroy_plan(forward);
    fftw_destroy_plan(backward);

    std::vector<double> result(picture.samples.size());
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            result[y * picture.width + x] = real[(y + margin) * width + x + margin];
        }
    }
    return result;
}

}  // namespace

void observe(BlurredTruth& frame, const DeconvolutionScene& scene) {
    const std::vector<double> seen = blurred(frame.truth, scene);
    // The offset gives the noise another seed than the texture, so the two do not share a random
    // sequence.
    std::mt19937 random(scene.seed + 7919);
    std::normal_distribution<double> noise(0.0, scene.noise * 65535);
    // With 12 bits the step is 16 and the top code 4095, so a level of 1000 becomes code 63 and is
    // stored as 1008; the brightest possible sample is 65520.
    const double step = std::ldexp(1.0, 16 - scene.cameraBits);
    const double top = std::ldexp(1.0, scene.cameraBits) - 1;
    frame.observed = Plane(frame.truth.width, frame.truth.height);
    for (std::size_t i = 0; i < seen.size(); ++i) {
        const double level = seen[i] + (scene.noise > 0 ? noise(random) : 0.0);
        frame.observed.samples[i] =
            static_cast<float>(std::clamp(std::round(level / step), 0.0, top) * step);
    }
}

BlurredTruth blurredTruth(const DeconvolutionScene& scene) {
    const int size = scene.size;
    // The centre lies off the pixel grid by different fractions in x and y. A radius of 0.55 of
    // the size runs past the sides of the frame and leaves sky only in the corners.
    BlurredTruth result{.truth = Plane(size, size),
                        .observed = Plane(),
                        .centreX = size * 0.5 + 0.3,
                        .centreY = size * 0.5 - 0.4,
                        .radius = size * 0.55};
    const std::vector<double> texture =
        randomField(size, scene.texture == Texture::Fine ? 1.0 : 6.0, scene.seed);
    const double contrast = scene.texture == Texture::Fine ? kFineContrast : kSmoothContrast;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double fromCentre =
                std::hypot(x - result.centreX, y - result.centreY) / result.radius;
            double level = kSky;
            if (fromCentre < 1) {
                // The cosine of the angle between the line of sight and the surface's normal: 1 at
                // the centre, 0 at the limb.
                const double mu = std::sqrt(1 - fromCentre * fromCentre);
                level += kDiskLevel * (1 - kLimbDarkening * (1 - mu)) *
                         (1 + contrast * texture[y * size + x]);
            }
            result.truth.row(y)[x] = static_cast<float>(level);
        }
    }
    observe(result, scene);
    return result;
}

BlurredTruth closeUpTruth(Plane truth) {
    const double centreX = truth.width / 2.0;
    const double centreY = truth.height / 2.0;
    // Puts the corners just inside the measured share. For 192 x 192 the corner is 135.8 away and
    // the radius 160.7, of which 0.85 is 136.6.
    const double radius = std::hypot(centreX, centreY) / kMeasuredShare + 1;
    return {.truth = std::move(truth),
            .observed = Plane(),
            .centreX = centreX,
            .centreY = centreY,
            .radius = radius};
}

// The picture must have the truth's size and scale, and at least one sample must lie within the
// measured share, since the sum is divided by the count.
double diskError(const Plane& picture, const BlurredTruth& scene) {
    double sum = 0;
    int count = 0;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            if (std::hypot(x - scene.centreX, y - scene.centreY) < kMeasuredShare * scene.radius) {
                const double difference = picture.at(x, y) - scene.truth.at(x, y);
                sum += difference * difference;
                ++count;
            }
        }
    }
    return std::sqrt(sum / count);
}

}  // namespace pyrelume::fixtures

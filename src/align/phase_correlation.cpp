#include "align/phase_correlation.h"

#include <fftw3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstddef>
#include <memory>
#include <mutex>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace pyrelume {
namespace {

using Complex = std::complex<double>;

// FFTW's planner is not thread safe, its new-array execute functions are: plans are made
// and destroyed under this lock, and run without it.
std::mutex& plannerLock() {
    static std::mutex lock;
    return lock;
}

struct FftwFree {
    void operator()(void* memory) const { fftw_free(memory); }
};
template <typename T>
using FftwArray = std::unique_ptr<T[], FftwFree>;

FftwArray<double> realArray(std::size_t count) {
    return FftwArray<double>(fftw_alloc_real(count));
}
FftwArray<Complex> complexArray(std::size_t count) {
    // fftw_complex is laid out as std::complex<double>, which FFTW's manual promises.
    return FftwArray<Complex>(reinterpret_cast<Complex*>(fftw_alloc_complex(count)));
}
fftw_complex* asFftw(Complex* values) {
    return reinterpret_cast<fftw_complex*>(values);
}

// The least size >= n whose factors are 2, 3, 5 and 7 only, which FFTW transforms fastest.
int fastSize(int n) {
    for (int size = std::max(n, 1);; ++size) {
        int rest = size;
        for (int factor : {2, 3, 5, 7}) {
            while (rest % factor == 0) {
                rest /= factor;
            }
        }
        if (rest == 1) {
            return size;
        }
    }
}

// The frame's border fades out over this part of each side (a Tukey window), so that where
// the disk is cut by the frame's edge no edge correlates with itself at zero shift.
constexpr double kFadedBorder = 0.12;

// The correlation is kept to spatial frequencies below about this many cycles a pixel (a
// Gaussian weight of this sigma): above it, seeing and noise leave only random phases.
constexpr double kPassedFrequency = 0.08;

// The correlation away from the peak is looked at beyond this many pixels from it, where the
// peak's own slopes have fallen off.
constexpr int kPeakRadius = 6;

// Weights of the Tukey window along one side of n samples.
std::vector<double> fadedBorder(int n) {
    std::vector<double> weights(n, 1.0);
    const double fade = std::max(1.0, kFadedBorder * n);
    for (int i = 0; i < n; ++i) {
        const double fromEdge = std::min(i, n - 1 - i) + 0.5;
        if (fromEdge < fade) {
            weights[i] = 0.5 - 0.5 * std::cos(std::numbers::pi * fromEdge / fade);
        }
    }
    return weights;
}

// A frame's brightness as doubles, the mean of its channels.
std::vector<double> brightness(const Image16& image) {
    const int channels = image.channels();
    std::vector<double> values(static_cast<std::size_t>(image.width()) * image.height());
    for (int y = 0; y < image.height(); ++y) {
        const std::uint16_t* row = image.row(y);
        for (int x = 0; x < image.width(); ++x) {
            double sum = 0;
            for (int c = 0; c < channels; ++c) {
                sum += row[static_cast<std::size_t>(x) * channels + c];
            }
            values[static_cast<std::size_t>(y) * image.width() + x] = sum / channels;
        }
    }
    return values;
}

// The level between sky and disk: halfway between the means of the dark and the bright
// class of Otsu's split of the histogram. Prominences, a few percent of the disk, lie below
// it; the limb's fall, taken at half its height, stays where it is whatever the seeing.
// Returns no level when the frame has a single brightness.
std::optional<double> skyCut(const std::vector<double>& values) {
    constexpr int kBins = 4096;
    constexpr double kBinWidth = 65536.0 / kBins;
    std::vector<double> counts(kBins, 0.0);
    for (double value : values) {
        counts[std::min(kBins - 1, static_cast<int>(value / kBinWidth))] += 1;
    }
    const double total = static_cast<double>(values.size());
    double totalSum = 0;
    for (int bin = 0; bin < kBins; ++bin) {
        totalSum += counts[bin] * (bin + 0.5);
    }
    double darkCount = 0, darkSum = 0, bestSpread = -1;
    double darkMean = 0, brightMean = 0;
    for (int bin = 0; bin + 1 < kBins; ++bin) {
        darkCount += counts[bin];
        darkSum += counts[bin] * (bin + 0.5);
        const double brightCount = total - darkCount;
        if (darkCount == 0 || brightCount == 0) {
            continue;
        }
        const double dark = darkSum / darkCount;
        const double bright = (totalSum - darkSum) / brightCount;
        const double spread = darkCount * brightCount * (bright - dark) * (bright - dark);
        if (spread > bestSpread) {
            bestSpread = spread;
            darkMean = dark;
            brightMean = bright;
        }
    }
    if (bestSpread <= 0) {
        return std::nullopt;
    }
    return 0.5 * (darkMean + brightMean) * kBinWidth;
}

}  // namespace

struct PhaseCorrelator::Spectra {
    int width = 0;   // the frames'
    int height = 0;  // the frames'
    int paddedWidth = 0;
    int paddedHeight = 0;
    int spectrumWidth = 0;  // paddedWidth / 2 + 1, the half spectrum of a real picture
    std::vector<double> borderX, borderY;
    std::vector<double> frequencyWeights;  // per half-spectrum bin
    fftw_plan forward = nullptr;
    fftw_plan backward = nullptr;
    FftwArray<Complex> reference;  // the reference's spectrum, empty when it has no disk

    std::size_t realCount() const { return static_cast<std::size_t>(paddedWidth) * paddedHeight; }
    std::size_t spectrumCount() const {
        return static_cast<std::size_t>(spectrumWidth) * paddedHeight;
    }

    // The spectrum of the frame's disk part: the brightness above the sky cut, faded out
    // toward the border, padded with zeros. Empty when the frame has nothing to correlate.
    FftwArray<Complex> diskSpectrum(const Image16& image) const;

    // The correlation of the phases (weighted) at (x, y), from the half spectrum.
    void correlationAround(const Complex* crossPower, double centreX, double centreY, double step,
                           int count, std::vector<double>& values) const;

    ~Spectra() {
        std::lock_guard lock(plannerLock());
        if (forward) {
            fftw_destroy_plan(forward);
        }
        if (backward) {
            fftw_destroy_plan(backward);
        }
    }
};

FftwArray<Complex> PhaseCorrelator::Spectra::diskSpectrum(const Image16& image) const {
    const std::vector<double> values = brightness(image);
    const std::optional<double> cut = skyCut(values);
    if (!cut) {
        return {};
    }
    FftwArray<double> disk = realArray(realCount());
    std::fill_n(disk.get(), realCount(), 0.0);
    bool anyDisk = false;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double above = values[static_cast<std::size_t>(y) * width + x] - *cut;
            if (above > 0) {
                disk[static_cast<std::size_t>(y) * paddedWidth + x] =
                    above * borderX[x] * borderY[y];
                anyDisk = true;
            }
        }
    }
    if (!anyDisk) {
        return {};
    }
    FftwArray<Complex> spectrum = complexArray(spectrumCount());
    fftw_execute_dft_r2c(forward, disk.get(), asFftw(spectrum.get()));
    return spectrum;
}

void PhaseCorrelator::Spectra::correlationAround(const Complex* crossPower, double centreX,
                                                 double centreY, double step, int count,
                                                 std::vector<double>& values) const {
    const int half = count / 2;
    // Along x: the sum over the half spectrum's columns, each but the first (and the Nyquist
    // column of an even width) standing for itself and its mirror.
    std::vector<Complex> turnsX(static_cast<std::size_t>(spectrumWidth) * count);
    for (int kx = 0; kx < spectrumWidth; ++kx) {
        const bool mirrored = kx > 0 && !(paddedWidth % 2 == 0 && kx == paddedWidth / 2);
        for (int i = 0; i < count; ++i) {
            const double x = centreX + (i - half) * step;
            turnsX[static_cast<std::size_t>(kx) * count + i] =
                std::polar(mirrored ? 2.0 : 1.0, 2 * std::numbers::pi * kx * x / paddedWidth);
        }
    }
    std::vector<Complex> rows(static_cast<std::size_t>(paddedHeight) * count, Complex{});
    for (int ky = 0; ky < paddedHeight; ++ky) {
        const Complex* spectrumRow = crossPower + static_cast<std::size_t>(ky) * spectrumWidth;
        Complex* row = rows.data() + static_cast<std::size_t>(ky) * count;
        for (int kx = 0; kx < spectrumWidth; ++kx) {
            if (spectrumRow[kx] == Complex{}) {
                continue;
            }
            const Complex* turns = turnsX.data() + static_cast<std::size_t>(kx) * count;
            for (int i = 0; i < count; ++i) {
                row[i] += spectrumRow[kx] * turns[i];
            }
        }
    }
    values.assign(static_cast<std::size_t>(count) * count, 0.0);
    for (int ky = 0; ky < paddedHeight; ++ky) {
        const int signedKy = ky <= paddedHeight / 2 ? ky : ky - paddedHeight;
        const Complex* row = rows.data() + static_cast<std::size_t>(ky) * count;
        for (int j = 0; j < count; ++j) {
            const double y = centreY + (j - half) * step;
            const Complex turn =
                std::polar(1.0, 2 * std::numbers::pi * signedKy * y / paddedHeight);
            for (int i = 0; i < count; ++i) {
                values[static_cast<std::size_t>(j) * count + i] += (row[i] * turn).real();
            }
        }
    }
}

PhaseCorrelator::PhaseCorrelator(const Image16& reference) : spectra_(std::make_unique<Spectra>()) {
    if (reference.empty()) {
        throw AlignError("the reference frame is empty");
    }
    Spectra& s = *spectra_;
    s.width = reference.width();
    s.height = reference.height();
    s.paddedWidth = fastSize(s.width);
    s.paddedHeight = fastSize(s.height);
    s.spectrumWidth = s.paddedWidth / 2 + 1;
    s.borderX = fadedBorder(s.width);
    s.borderY = fadedBorder(s.height);

    s.frequencyWeights.resize(s.spectrumCount());
    for (int ky = 0; ky < s.paddedHeight; ++ky) {
        const int signedKy = ky <= s.paddedHeight / 2 ? ky : ky - s.paddedHeight;
        const double fy = static_cast<double>(signedKy) / s.paddedHeight;
        for (int kx = 0; kx < s.spectrumWidth; ++kx) {
            const double fx = static_cast<double>(kx) / s.paddedWidth;
            const double f2 = (fx * fx + fy * fy) / (kPassedFrequency * kPassedFrequency);
            s.frequencyWeights[static_cast<std::size_t>(ky) * s.spectrumWidth + kx] =
                (kx == 0 && ky == 0) ? 0.0 : std::exp(-0.5 * f2);
        }
    }

    {
        FftwArray<double> real = realArray(s.realCount());
        FftwArray<Complex> spectrum = complexArray(s.spectrumCount());
        std::lock_guard lock(plannerLock());
        s.forward = fftw_plan_dft_r2c_2d(s.paddedHeight, s.paddedWidth, real.get(),
                                         asFftw(spectrum.get()), FFTW_ESTIMATE);
        s.backward = fftw_plan_dft_c2r_2d(s.paddedHeight, s.paddedWidth, asFftw(spectrum.get()),
                                          real.get(), FFTW_ESTIMATE);
    }
    if (!s.forward || !s.backward) {
        throw AlignError("cannot plan a Fourier transform of " + std::to_string(s.width) + "x" +
                         std::to_string(s.height) + " pixels");
    }
    s.reference = s.diskSpectrum(reference);
}

PhaseCorrelator::~PhaseCorrelator() = default;

ImageShift PhaseCorrelator::shiftOf(const Image16& frame) const {
    const Spectra& s = *spectra_;
    if (frame.width() != s.width || frame.height() != s.height) {
        throw AlignError("the frame is " + std::to_string(frame.width()) + "x" +
                         std::to_string(frame.height()) + " pixels, the reference " +
                         std::to_string(s.width) + "x" + std::to_string(s.height));
    }
    if (!s.reference) {
        return {};
    }
    FftwArray<Complex> crossPower = s.diskSpectrum(frame);
    if (!crossPower) {
        return {};
    }
    // Only the phase of each frequency is kept: the shift is in the phases, while the
    // amplitudes differ with the seeing.
    for (std::size_t k = 0; k < s.spectrumCount(); ++k) {
        const Complex product = crossPower[k] * std::conj(s.reference[k]);
        const double magnitude = std::abs(product);
        crossPower[k] = magnitude > 0 ? product * (s.frequencyWeights[k] / magnitude) : Complex{};
    }
    const std::vector<Complex> weightedPhases(crossPower.get(),
                                              crossPower.get() + s.spectrumCount());
    FftwArray<double> correlation = realArray(s.realCount());
    fftw_execute_dft_c2r(s.backward, asFftw(crossPower.get()), correlation.get());

    auto at = [&](int x, int y) {
        return correlation[static_cast<std::size_t>(y) * s.paddedWidth + x];
    };
    int peakX = 0, peakY = 0;
    for (int y = 0; y < s.paddedHeight; ++y) {
        for (int x = 0; x < s.paddedWidth; ++x) {
            if (at(x, y) > at(peakX, peakY)) {
                peakX = x;
                peakY = y;
            }
        }
    }
    const double peak = at(peakX, peakY);
    if (!(peak > 0)) {
        return {};
    }
    double elsewhere = 0;
    for (int y = 0; y < s.paddedHeight; ++y) {
        for (int x = 0; x < s.paddedWidth; ++x) {
            const int awayX = std::abs(x - peakX);
            const int awayY = std::abs(y - peakY);
            if (std::min(awayX, s.paddedWidth - awayX) > kPeakRadius ||
                std::min(awayY, s.paddedHeight - awayY) > kPeakRadius) {
                elsewhere = std::max(elsewhere, at(x, y));
            }
        }
    }

    // The peak to a part of a pixel: the correlation interpolated as its spectrum defines it,
    // on ever finer grids about the best point, then a parabola through the finest grid's
    // best point and its neighbours (whose bias toward grid points is negligible at that step).
    double bestX = peakX > s.paddedWidth / 2 ? peakX - s.paddedWidth : peakX;
    double bestY = peakY > s.paddedHeight / 2 ? peakY - s.paddedHeight : peakY;
    constexpr int kGrid = 21;
    std::vector<double> values;
    double step = 0.15;
    for (int pass = 0; pass < 2; ++pass, step /= 10) {
        s.correlationAround(weightedPhases.data(), bestX, bestY, step, kGrid, values);
        const auto best = std::max_element(values.begin(), values.end()) - values.begin();
        int i = static_cast<int>(best % kGrid), j = static_cast<int>(best / kGrid);
        i = std::clamp(i, 1, kGrid - 2);
        j = std::clamp(j, 1, kGrid - 2);
        auto value = [&](int a, int b) { return values[static_cast<std::size_t>(b) * kGrid + a]; };
        auto vertex = [](double before, double middle, double after) {
            const double curvature = before - 2 * middle + after;
            return curvature < 0 ? std::clamp(0.5 * (before - after) / curvature, -1.0, 1.0) : 0.0;
        };
        const double offsetX =
            pass == 1 ? vertex(value(i - 1, j), value(i, j), value(i + 1, j)) : 0;
        const double offsetY =
            pass == 1 ? vertex(value(i, j - 1), value(i, j), value(i, j + 1)) : 0;
        bestX += (i - kGrid / 2 + offsetX) * step;
        bestY += (j - kGrid / 2 + offsetY) * step;
    }
    return {.dx = bestX, .dy = bestY, .quality = std::clamp(1.0 - elsewhere / peak, 0.0, 1.0)};
}

}  // namespace pyrelume

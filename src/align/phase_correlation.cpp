#include "align/phase_correlation.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <memory>
#include <mutex>
#include <numbers>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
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

// The window's border fades out over this part of each side (a Tukey window), so that where
// the disk is cut by the frame's edge no edge correlates with itself.
constexpr double kFadedBorder = 0.12;

// The correlation is kept to spatial frequencies below about this many cycles a pixel (a
// Gaussian weight of this sigma): above it, seeing and noise leave only random phases. The
// frequencies below about kStoppedFrequency (periods of some 70 pixels and more) carry mostly
// the window's outline over the bright disk, which does not move with the scene.
constexpr double kPassedFrequency = 0.15;
constexpr double kStoppedFrequency = 0.015;

// How much more a frame is blurred than the reference is read from how much less power it keeps
// in the finer of two bands of frequencies (cycles a pixel) than in the coarser, against the
// reference: a Gaussian blur of sigma s leaves exp(-4 pi^2 s^2 f^2) of the power at f. The
// bands lie where the disk's network and mottling still show through blur of 5 pixels, which
// leaves 8 % of the finer band. Beyond kNoiseBand only noise is left: its power is taken from
// both bands first.
constexpr double kLowBand[2] = {0.012, 0.025};
constexpr double kHighBand[2] = {0.04, 0.06};
constexpr double kNoiseBand = 0.42;

// The correlation away from the peak is looked at beyond this many pixels from it, where the
// peak's own slopes have fallen off.
constexpr int kPeakRadius = 6;

// The least width and height of a frame: smaller frames leave no correlation away from the
// peak to compare it with, nor a disk with a limb and features to align on.
constexpr int kLeastSide = 32;

// How often the shift is found again through windows moved by the shift found before: each
// time what is left of the windows' pull shrinks.
constexpr int kRefinements = 2;

// Weights along one side of n samples (sample i covering [i, i + 1)): a Tukey window over
// [from, to), which may begin and end within a sample, and 0 outside it.
std::vector<double> fadedBorder(int n, double from, double to) {
    std::vector<double> weights(n, 0.0);
    // On a small frame a fade of kFadedBorder would be short enough for the window's outline
    // over the bright disk to pass the frequencies kept, where it correlates with itself at no
    // shift: it fades over at least the longest period kept, as far as the frame allows.
    const double leastFade = std::min(0.5 / kStoppedFrequency, 0.4 * (to - from));
    const double fade = std::max({1.0, kFadedBorder * (to - from), leastFade});
    for (int i = 0; i < n; ++i) {
        const double fromEdge = std::min(i + 0.5 - from, to - i - 0.5);
        if (fromEdge > 0) {
            weights[i] =
                fromEdge < fade ? 0.5 - 0.5 * std::cos(std::numbers::pi * fromEdge / fade) : 1.0;
        }
    }
    return weights;
}

// A frame's brightness, the mean of its channels.
std::vector<float> brightness(const Image16& image) {
    const int channels = image.channels();
    std::vector<float> values(static_cast<std::size_t>(image.width()) * image.height());
    for (int y = 0; y < image.height(); ++y) {
        const std::uint16_t* row = image.row(y);
        for (int x = 0; x < image.width(); ++x) {
            int sum = 0;
            for (int c = 0; c < channels; ++c) {
                sum += row[static_cast<std::size_t>(x) * channels + c];
            }
            values[static_cast<std::size_t>(y) * image.width() + x] =
                static_cast<float>(sum) / channels;
        }
    }
    return values;
}

// The sky's level and the level between sky and disk: the mean of the dark class of Otsu's
// split of the histogram, and halfway between the means of its two classes. None when the
// frame has a single brightness.
struct Levels {
    double sky = 0;
    double cut = 0;
};
std::optional<Levels> skyAndDisk(const std::vector<float>& values) {
    constexpr int kBins = 4096;
    constexpr double kBinWidth = 65536.0 / kBins;
    std::vector<double> counts(kBins, 0.0);
    for (float value : values) {
        counts[std::min(kBins - 1, static_cast<int>(value / kBinWidth))] += 1;
    }
    const double total = static_cast<double>(values.size());
    double totalSum = 0;
    for (int bin = 0; bin < kBins; ++bin) {
        totalSum += counts[bin] * (bin + 0.5);
    }
    double darkCount = 0, darkSum = 0, bestSpread = 0;
    std::optional<Levels> levels;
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
            levels = Levels{.sky = dark * kBinWidth, .cut = 0.5 * (dark + bright) * kBinWidth};
        }
    }
    return levels;
}

// A box blur `box` samples wide (odd) along each row, the edge samples repeated.
void blurRows(std::vector<float>& values, int width, int height, int box) {
    const int half = box / 2;
    std::vector<float> line(width);
    for (int y = 0; y < height; ++y) {
        float* row = values.data() + static_cast<std::size_t>(y) * width;
        std::copy(row, row + width, line.begin());
        auto at = [&](int x) { return line[std::clamp(x, 0, width - 1)]; };
        double sum = 0;
        for (int x = -half; x <= half; ++x) {
            sum += at(x);
        }
        for (int x = 0; x < width; ++x) {
            row[x] = static_cast<float>(sum / box);
            sum += at(x + half + 1) - at(x - half);
        }
    }
}

// The same down each column, whole rows at a time so that memory is read in order.
void blurColumns(std::vector<float>& values, int width, int height, int box) {
    const int half = box / 2;
    const std::vector<float> source = values;
    auto row = [&](int y) {
        return source.data() + static_cast<std::size_t>(std::clamp(y, 0, height - 1)) * width;
    };
    std::vector<double> sums(width, 0.0);
    for (int y = -half; y <= half; ++y) {
        std::transform(sums.begin(), sums.end(), row(y), sums.begin(), std::plus<>());
    }
    for (int y = 0; y < height; ++y) {
        float* out = values.data() + static_cast<std::size_t>(y) * width;
        const float* entering = row(y + half + 1);
        const float* leaving = row(y - half);
        for (int x = 0; x < width; ++x) {
            out[x] = static_cast<float>(sums[x] / box);
            sums[x] += entering[x] - leaving[x];
        }
    }
}

// The mask keeping the disk and a seam of sky along the limb: 1 on the disk and out to about
// 0.7 kSkySeam pixels beyond its edge, falling to 0 some 2.5 kSkySeam pixels beyond it. The
// limb's whole fall lies where the mask is 1, so the frame is kept as it is there, unclipped:
// a cut through the fall itself would move with the seeing.
constexpr double kSkySeam = 20;

std::vector<float> diskMask(const std::vector<float>& values, int width, int height, double cut) {
    std::vector<float> mask(values.size());
    std::transform(values.begin(), values.end(), mask.begin(),
                   [cut](float value) { return value > cut ? 1.0f : 0.0f; });
    // Three box blurs make a Gaussian of sigma kSkySeam.
    const int box = 2 * static_cast<int>(std::lround(std::sqrt(kSkySeam * kSkySeam + 0.25))) + 1;
    for (int pass = 0; pass < 3; ++pass) {
        blurRows(mask, width, height, box);
        blurColumns(mask, width, height, box);
    }
    for (float& weight : mask) {
        weight = std::min(1.0f, 4 * weight);
    }
    return mask;
}

// The part of a frame that is compared: its brightness above the sky, within the disk mask.
// Empty when the frame has nothing to compare (a single brightness).
std::vector<float> diskPart(const Image16& image) {
    std::vector<float> part = brightness(image);
    const std::optional<Levels> levels = skyAndDisk(part);
    if (!levels) {
        return {};
    }
    const std::vector<float> mask = diskMask(part, image.width(), image.height(), levels->cut);
    for (std::size_t i = 0; i < part.size(); ++i) {
        part[i] = static_cast<float>((part[i] - levels->sky) * mask[i]);
    }
    return part;
}

// A rectangle of a frame, in pixels from its top left corner: [left, right) x [top, bottom).
struct Region {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};

// Room for one frame's transforms.
struct Workspace {
    FftwArray<double> real;
    FftwArray<Complex> phases;
    FftwArray<Complex> referencePhases;
};

}  // namespace

struct PhaseCorrelator::Spectra {
    int width = 0;   // the frames'
    int height = 0;  // the frames'
    int paddedWidth = 0;
    int paddedHeight = 0;
    int spectrumWidth = 0;  // paddedWidth / 2 + 1, the half spectrum of a real picture
    std::vector<double> frequencyWeights;  // per half-spectrum bin
    fftw_plan forward = nullptr;
    fftw_plan backward = nullptr;
    std::vector<float> referencePart;  // empty when the reference has nothing to compare
    FftwArray<Complex> reference;      // the spectrum of referencePart in the whole frame

    std::size_t realCount() const { return static_cast<std::size_t>(paddedWidth) * paddedHeight; }
    std::size_t spectrumCount() const {
        return static_cast<std::size_t>(spectrumWidth) * paddedHeight;
    }
    Region wholeFrame() const {
        return {0.0, 0.0, static_cast<double>(width), static_cast<double>(height)};
    }

    // Into `spectrum`, the spectrum of a disk part seen through a window over the region,
    // padded with zeros; `windowed` is the room for the windowed part.
    void spectrumOf(const std::vector<float>& part, const Region& region, double* windowed,
                    Complex* spectrum) const;

    // Turns the frame's spectrum into its phases less the reference's, frequency by
    // frequency, weighted.
    // Frequencies beyond what the blurrier of the two still holds, blurred `taper` pixels
    // (sigma) more than the other, weigh less, as that blur leaves them.
    void keepPhaseDifferences(Complex* frame, const Complex* reference, double taper = 0) const;

    // The correlation at count x count points `step` apart about (centreX, centreY), row by
    // row, from the half spectrum of phase differences.
    void correlationAround(const Complex* phases, double centreX, double centreY, double step,
                           int count, std::vector<double>& values) const;

    // The shift of a frame's disk part, measured in the workspace.
    ImageShift shiftOf(const std::vector<float>& framePart, Workspace& workspace) const;

    // How much more the frame is blurred than the reference, from the spectra of both.
    double blurAgainstReference(const Complex* frame, const Complex* reference) const;

    // The highest point of the correlation near (x, y), to a small part of a pixel.
    std::pair<double, double> peakNear(const Complex* phases, double x, double y) const;

    // Workspaces are kept from frame to frame, one for each frame measured at once: mapping
    // fresh pages for every frame costs more than the transforms themselves.
    std::unique_ptr<Workspace> takeWorkspace() const;
    void giveBack(std::unique_ptr<Workspace> workspace) const;
    mutable std::mutex idleLock;
    mutable std::vector<std::unique_ptr<Workspace>> idle;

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

void PhaseCorrelator::Spectra::spectrumOf(const std::vector<float>& part, const Region& region,
                                          double* windowed, Complex* spectrum) const {
    const std::vector<double> alongX = fadedBorder(width, region.left, region.right);
    const std::vector<double> alongY = fadedBorder(height, region.top, region.bottom);
    for (int y = 0; y < paddedHeight; ++y) {
        double* row = windowed + static_cast<std::size_t>(y) * paddedWidth;
        for (int x = 0; x < paddedWidth; ++x) {
            row[x] = x < width && y < height
                         ? part[static_cast<std::size_t>(y) * width + x] * alongX[x] * alongY[y]
                         : 0.0;
        }
    }
    fftw_execute_dft_r2c(forward, windowed, asFftw(spectrum));
}

void PhaseCorrelator::Spectra::keepPhaseDifferences(Complex* frame, const Complex* reference,
                                                    double taper) const {
    // Only the phase of each frequency is kept: the shift is in the phases, while the
    // amplitudes differ with the seeing.
    const double spread = 2 * std::numbers::pi * std::numbers::pi * taper * taper;
    for (int ky = 0; ky < paddedHeight; ++ky) {
        const int signedKy = ky <= paddedHeight / 2 ? ky : ky - paddedHeight;
        const double fy = static_cast<double>(signedKy) / paddedHeight;
        for (int kx = 0; kx < spectrumWidth; ++kx) {
            const double fx = static_cast<double>(kx) / paddedWidth;
            const std::size_t k = static_cast<std::size_t>(ky) * spectrumWidth + kx;
            const Complex product = frame[k] * std::conj(reference[k]);
            const double magnitude = std::sqrt(std::norm(product));
            const double weight = frequencyWeights[k] * std::exp(-spread * (fx * fx + fy * fy));
            frame[k] = magnitude > 0 ? product * (weight / magnitude) : Complex{};
        }
    }
}

void PhaseCorrelator::Spectra::correlationAround(const Complex* phases, double centreX,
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
        const Complex* spectrumRow = phases + static_cast<std::size_t>(ky) * spectrumWidth;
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

double PhaseCorrelator::Spectra::blurAgainstReference(const Complex* frame,
                                                      const Complex* reference) const {
    // Per band: the mean power of the frame and of the reference, and the mean squared frequency.
    struct Band {
        double frame = 0, reference = 0, f2 = 0;
        long count = 0;
    };
    Band low, high, noise;
    for (int ky = 0; ky < paddedHeight; ++ky) {
        const int signedKy = ky <= paddedHeight / 2 ? ky : ky - paddedHeight;
        const double fy = static_cast<double>(signedKy) / paddedHeight;
        for (int kx = 0; kx < spectrumWidth; ++kx) {
            const double fx = static_cast<double>(kx) / paddedWidth;
            const double f = std::sqrt(fx * fx + fy * fy);
            Band* band = f > kLowBand[0] && f < kLowBand[1]     ? &low
                         : f > kHighBand[0] && f < kHighBand[1] ? &high
                         : f > kNoiseBand                       ? &noise
                                                                : nullptr;
            if (band != nullptr) {
                const std::size_t k = static_cast<std::size_t>(ky) * spectrumWidth + kx;
                band->frame += std::norm(frame[k]);
                band->reference += std::norm(reference[k]);
                band->f2 += f * f;
                ++band->count;
            }
        }
    }
    if (low.count == 0 || high.count == 0 || noise.count == 0) {
        return 0;
    }
    // The noise is white: its power in every band is what the highest frequencies hold.
    const auto signal = [&](const Band& band, double Band::*power) {
        return band.*power / band.count - noise.*power / noise.count;
    };
    const double lowFrame = signal(low, &Band::frame), highFrame = signal(high, &Band::frame);
    const double lowReference = signal(low, &Band::reference);
    const double highReference = signal(high, &Band::reference);
    if (lowFrame <= 0 || lowReference <= 0 || highReference <= 0) {
        return 0;
    }
    const double spread = high.f2 / high.count - low.f2 / low.count;
    const double ratio =
        std::max(highFrame, 1e-12 * highReference) / lowFrame / (highReference / lowReference);
    const double variance = -std::log(ratio) / (4 * std::numbers::pi * std::numbers::pi * spread);
    return variance > 0 ? std::sqrt(variance) : -std::sqrt(-variance);
}

std::pair<double, double> PhaseCorrelator::Spectra::peakNear(const Complex* phases, double x,
                                                             double y) const {
    // The correlation interpolated as its spectrum defines it, on a grid about (x, y) and then
    // on one ten times finer about the grid's best point; last a parabola through the finest
    // grid's best point and its neighbours, whose pull toward grid points is negligible at
    // that step. A parabola on the coarse samples of a peak would pull the shift toward whole
    // pixels.
    constexpr int kGrid = 11;
    std::vector<double> values;
    double step = 0.2;
    for (int pass = 0; pass < 2; ++pass, step /= 10) {
        correlationAround(phases, x, y, step, kGrid, values);
        const auto best = std::max_element(values.begin(), values.end()) - values.begin();
        const int i = std::clamp(static_cast<int>(best % kGrid), 1, kGrid - 2);
        const int j = std::clamp(static_cast<int>(best / kGrid), 1, kGrid - 2);
        double offsetX = 0, offsetY = 0;
        if (pass == 1) {
            auto value = [&](int a, int b) {
                return values[static_cast<std::size_t>(b) * kGrid + a];
            };
            auto vertex = [](double before, double middle, double after) {
                const double curvature = before - 2 * middle + after;
                return curvature < 0 ? std::clamp(0.5 * (before - after) / curvature, -1.0, 1.0)
                                     : 0.0;
            };
            offsetX = vertex(value(i - 1, j), value(i, j), value(i + 1, j));
            offsetY = vertex(value(i, j - 1), value(i, j), value(i, j + 1));
        }
        x += (i - kGrid / 2 + offsetX) * step;
        y += (j - kGrid / 2 + offsetY) * step;
    }
    return {x, y};
}

ShiftTrust trustOf(const ImageShift& shift) {
    if (shift.quality < kLeastAlignmentQuality) {
        return ShiftTrust::NoClearPeak;
    }
    if (shift.relativeBlur >= kMostRelativeBlur) {
        return ShiftTrust::BlurredFrame;
    }
    if (shift.relativeBlur <= -kMostRelativeBlur) {
        return ShiftTrust::BlurredReference;
    }
    return ShiftTrust::Trusted;
}

PhaseCorrelator::PhaseCorrelator(const Image16& reference) : spectra_(std::make_unique<Spectra>()) {
    if (reference.empty()) {
        throw AlignError("the reference frame is empty");
    }
    if (reference.width() < kLeastSide || reference.height() < kLeastSide) {
        throw AlignError("a frame of " + std::to_string(reference.width()) + "x" +
                         std::to_string(reference.height()) +
                         " pixels is too small to align: " + std::to_string(kLeastSide) + "x" +
                         std::to_string(kLeastSide) + " is the least");
    }
    Spectra& s = *spectra_;
    s.width = reference.width();
    s.height = reference.height();
    s.paddedWidth = fastSize(s.width);
    s.paddedHeight = fastSize(s.height);
    s.spectrumWidth = s.paddedWidth / 2 + 1;

    s.frequencyWeights.resize(s.spectrumCount());
    for (int ky = 0; ky < s.paddedHeight; ++ky) {
        const int signedKy = ky <= s.paddedHeight / 2 ? ky : ky - s.paddedHeight;
        const double fy = static_cast<double>(signedKy) / s.paddedHeight;
        for (int kx = 0; kx < s.spectrumWidth; ++kx) {
            const double fx = static_cast<double>(kx) / s.paddedWidth;
            const double f2 = fx * fx + fy * fy;
            s.frequencyWeights[static_cast<std::size_t>(ky) * s.spectrumWidth + kx] =
                std::exp(-0.5 * f2 / (kPassedFrequency * kPassedFrequency)) *
                (1 - std::exp(-0.5 * f2 / (kStoppedFrequency * kStoppedFrequency)));
        }
    }

    FftwArray<double> real = realArray(s.realCount());
    {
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
    s.referencePart = diskPart(reference);
    if (!s.referencePart.empty()) {
        s.reference = complexArray(s.spectrumCount());
        s.spectrumOf(s.referencePart, s.wholeFrame(), real.get(), s.reference.get());
    }
}

PhaseCorrelator::~PhaseCorrelator() = default;

std::unique_ptr<Workspace> PhaseCorrelator::Spectra::takeWorkspace() const {
    {
        std::lock_guard lock(idleLock);
        if (!idle.empty()) {
            std::unique_ptr<Workspace> workspace = std::move(idle.back());
            idle.pop_back();
            return workspace;
        }
    }
    return std::make_unique<Workspace>(Workspace{
        realArray(realCount()), complexArray(spectrumCount()), complexArray(spectrumCount())});
}

void PhaseCorrelator::Spectra::giveBack(std::unique_ptr<Workspace> workspace) const {
    std::lock_guard lock(idleLock);
    idle.push_back(std::move(workspace));
}

ImageShift PhaseCorrelator::shiftOf(const Image16& frame) const {
    const Spectra& s = *spectra_;
    if (frame.width() != s.width || frame.height() != s.height) {
        throw AlignError("the frame is " + std::to_string(frame.width()) + "x" +
                         std::to_string(frame.height()) + " pixels, the reference " +
                         std::to_string(s.width) + "x" + std::to_string(s.height));
    }
    const std::vector<float> framePart = diskPart(frame);
    if (s.referencePart.empty() || framePart.empty()) {
        return {};
    }
    std::unique_ptr<Workspace> workspace = s.takeWorkspace();
    const ImageShift shift = s.shiftOf(framePart, *workspace);
    s.giveBack(std::move(workspace));
    return shift;
}

ImageShift PhaseCorrelator::Spectra::shiftOf(const std::vector<float>& framePart,
                                             Workspace& workspace) const {
    double* real = workspace.real.get();
    Complex* phases = workspace.phases.get();
    // First the whole pixel of the peak, and how clearly it stands out, from both frames
    // seen whole.
    spectrumOf(framePart, wholeFrame(), real, phases);
    const double relativeBlur = blurAgainstReference(phases, reference.get());
    keepPhaseDifferences(phases, reference.get(), std::abs(relativeBlur));
    fftw_execute_dft_c2r(backward, asFftw(phases), real);
    const double* correlation = real;
    auto at = [&](int x, int y) {
        return correlation[static_cast<std::size_t>(y) * paddedWidth + x];
    };
    int peakX = 0, peakY = 0;
    for (int y = 0; y < paddedHeight; ++y) {
        for (int x = 0; x < paddedWidth; ++x) {
            if (at(x, y) > at(peakX, peakY)) {
                peakX = x;
                peakY = y;
            }
        }
    }
    // The peak's height between the samples (a parabola along each axis), so that a peak
    // falling between two pixels does not look weaker than one falling on a pixel.
    auto rise = [](double before, double middle, double after) {
        const double curvature = before - 2 * middle + after;
        return curvature < 0 ? -(after - before) * (after - before) / (8 * curvature) : 0.0;
    };
    const double sampledPeak = at(peakX, peakY);
    const double peak = sampledPeak +
                        rise(at((peakX + paddedWidth - 1) % paddedWidth, peakY), sampledPeak,
                             at((peakX + 1) % paddedWidth, peakY)) +
                        rise(at(peakX, (peakY + paddedHeight - 1) % paddedHeight), sampledPeak,
                             at(peakX, (peakY + 1) % paddedHeight));
    if (!(peak > 0)) {
        return {};
    }
    double elsewhere = 0;
    for (int y = 0; y < paddedHeight; ++y) {
        for (int x = 0; x < paddedWidth; ++x) {
            const int awayX = std::abs(x - peakX);
            const int awayY = std::abs(y - peakY);
            if (std::min(awayX, paddedWidth - awayX) > kPeakRadius ||
                std::min(awayY, paddedHeight - awayY) > kPeakRadius) {
                elsewhere = std::max(elsewhere, at(x, y));
            }
        }
    }
    const int shiftX = peakX > paddedWidth / 2 ? peakX - paddedWidth : peakX;
    const int shiftY = peakY > paddedHeight / 2 ? peakY - paddedHeight : peakY;

    // Then the fraction, from the part of the scene both frames hold, each through a window
    // over that part: windows fixed to the frame would hold the limb's ends in place and pull
    // the shift toward none, or, moved by whole pixels, toward whole pixels. So the frame's
    // window is moved by the shift found so far, and the shift found again.
    double dx = shiftX, dy = shiftY;
    Complex* referencePhases = workspace.referencePhases.get();
    for (int refinement = 0; refinement < kRefinements; ++refinement) {
        const Region inReference{std::max(0.0, -dx), std::max(0.0, -dy),
                                 std::min<double>(width, width - dx),
                                 std::min<double>(height, height - dy)};
        const Region inFrame{inReference.left + dx, inReference.top + dy, inReference.right + dx,
                             inReference.bottom + dy};
        spectrumOf(referencePart, inReference, real, referencePhases);
        spectrumOf(framePart, inFrame, real, phases);
        keepPhaseDifferences(phases, referencePhases, std::abs(relativeBlur));
        std::tie(dx, dy) = peakNear(phases, dx, dy);
    }
    return {.dx = dx,
            .dy = dy,
            .quality = std::clamp(1.0 - elsewhere / peak, 0.0, 1.0),
            .relativeBlur = relativeBlur};
}

}  // namespace pyrelume

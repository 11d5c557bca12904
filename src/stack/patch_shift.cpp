#include "patch_shift.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>

namespace pyrelume::stacking {

namespace {

std::mutex& plannerLock() {
    static std::mutex lock;
    return lock;
}

// The spread, in pixels, the low-pass gives the correlation's peak: enough to keep the noisy
// finest frequencies from scattering it, and to let a Gaussian through three samples find its
// centre without the bias a parabola has on a sharp peak.
constexpr double kPeakSigma = 1.2;

// The centre of a peak from three samples about it, as the vertex of the Gaussian through
// them, or of the parabola where they are not all positive.
double vertexOf(double before, double at, double after) {
    if (before > 0 && at > 0 && after > 0) {
        const double a = std::log(before);
        const double b = std::log(at);
        const double c = std::log(after);
        const double curve = a - 2 * b + c;
        if (curve < 0) {
            return std::clamp(0.5 * (a - c) / curve, -0.5, 0.5);
        }
    }
    const double curve = before - 2 * at + after;
    return curve < 0 ? std::clamp(0.5 * (before - after) / curve, -0.5, 0.5) : 0.0;
}

}  // namespace

struct PatchCorrelator::Plans {
    fftwf_plan forward = nullptr;
    fftwf_plan backward = nullptr;
};

PatchCorrelator::PatchCorrelator(int size) : size_(size), plans_(std::make_unique<Plans>()) {
    window_.resize(static_cast<std::size_t>(size) * size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const auto hann = [&](int i) {
                return 0.5 - 0.5 * std::cos(2 * std::numbers::pi * (i + 0.5) / size);
            };
            window_[std::size_t(y) * size + x] = static_cast<float>(hann(x) * hann(y));
        }
    }
    const int half = size / 2 + 1;
    lowPass_.resize(static_cast<std::size_t>(size) * half);
    for (int v = 0; v < size; ++v) {
        const double fv = (v <= size / 2 ? v : v - size) / static_cast<double>(size);
        for (int u = 0; u < half; ++u) {
            const double fu = u / static_cast<double>(size);
            lowPass_[std::size_t(v) * half + u] =
                static_cast<float>(std::exp(-2 * std::numbers::pi * std::numbers::pi * kPeakSigma *
                                            kPeakSigma * (fu * fu + fv * fv)));
        }
    }
    const std::lock_guard lock(plannerLock());
    float* real = fftwf_alloc_real(static_cast<std::size_t>(size) * size);
    fftwf_complex* spectrum = fftwf_alloc_complex(static_cast<std::size_t>(size) * half);
    plans_->forward = fftwf_plan_dft_r2c_2d(size, size, real, spectrum, FFTW_ESTIMATE);
    plans_->backward = fftwf_plan_dft_c2r_2d(size, size, spectrum, real, FFTW_ESTIMATE);
    fftwf_free(real);
    fftwf_free(spectrum);
}

PatchCorrelator::~PatchCorrelator() {
    const std::lock_guard lock(plannerLock());
    fftwf_destroy_plan(plans_->forward);
    fftwf_destroy_plan(plans_->backward);
}

PatchCorrelator::Workspace::Workspace(const PatchCorrelator& correlator) {
    const auto size = static_cast<std::size_t>(correlator.size_);
    real_ = fftwf_alloc_real(size * size);
    spectrum_ = reinterpret_cast<std::complex<float>*>(fftwf_alloc_complex(size * (size / 2 + 1)));
}

PatchCorrelator::Workspace::~Workspace() {
    fftwf_free(real_);
    fftwf_free(spectrum_);
}

void PatchCorrelator::transform(const float* patch, float* real,
                                std::complex<float>* spectrum) const {
    const std::size_t count = window_.size();
    double sum = 0;
    for (std::size_t i = 0; i < count; ++i) {
        sum += patch[i];
    }
    const auto mean = static_cast<float>(sum / static_cast<double>(count));
    for (std::size_t i = 0; i < count; ++i) {
        real[i] = (patch[i] - mean) * window_[i];
    }
    fftwf_execute_dft_r2c(plans_->forward, real, reinterpret_cast<fftwf_complex*>(spectrum));
}

std::vector<std::complex<float>> PatchCorrelator::spectrumOf(const float* patch) const {
    Workspace workspace(*this);
    transform(patch, workspace.real_, workspace.spectrum_);
    return {workspace.spectrum_, workspace.spectrum_ + lowPass_.size()};
}

PatchShift PatchCorrelator::shiftOf(const std::vector<std::complex<float>>& reference,
                                    const float* patch, Workspace& workspace) const {
    transform(patch, workspace.real_, workspace.spectrum_);
    std::complex<float>* cross = workspace.spectrum_;
    for (std::size_t i = 0; i < lowPass_.size(); ++i) {
        const std::complex<float> product = cross[i] * std::conj(reference[i]);
        // The magnitude without std::abs's care for overflow, which samples of 0 to 1 never need.
        const float squared = std::norm(product);
        cross[i] = squared > 0 ? product * (lowPass_[i] / std::sqrt(squared)) : 0.0f;
    }
    fftwf_execute_dft_c2r(plans_->backward, reinterpret_cast<fftwf_complex*>(cross),
                          workspace.real_);
    const float* c = workspace.real_;
    const int n = size_;
    // The peak, searched within a quarter of the patch of no shift: beyond, too little of the
    // patches is shared to trust.
    const int reach = n / 4;
    const auto at = [&](int x, int y) {
        return c[std::size_t(y < 0 ? y + n : y) * n + (x < 0 ? x + n : x)];
    };
    int bestX = 0;
    int bestY = 0;
    float best = -1e30f;
    for (int y = -reach; y <= reach; ++y) {
        for (int x = -reach; x <= reach; ++x) {
            if (at(x, y) > best) {
                best = at(x, y);
                bestX = x;
                bestY = y;
            }
        }
    }
    // The highest value beyond the peak's neighbourhood, over the whole correlation (stored
    // with no shift at the corners).
    float beyond = 0;
    for (int y = 0; y < n; ++y) {
        const int dy = (y > n / 2 ? y - n : y) - bestY;
        const bool nearRow = dy >= -3 && dy <= 3;
        const float* row = c + std::size_t(y) * n;
        for (int x = 0; x < n; ++x) {
            const int dx = (x > n / 2 ? x - n : x) - bestX;
            if (!nearRow || dx < -3 || dx > 3) {
                beyond = std::max(beyond, row[x]);
            }
        }
    }
    PatchShift shift;
    const auto wrapped = [&](int x, int y) { return at((x + n) % n, (y + n) % n); };
    shift.dx = bestX + vertexOf(wrapped(bestX - 1, bestY), best, wrapped(bestX + 1, bestY));
    shift.dy = bestY + vertexOf(wrapped(bestX, bestY - 1), best, wrapped(bestX, bestY + 1));
    shift.clarity = beyond > 0 ? best / beyond : (best > 0 ? 1e9 : 0);
    if (std::abs(bestX) == reach || std::abs(bestY) == reach) {
        shift.clarity = 0;  // on the edge of the search: the true peak lies beyond
    }
    return shift;
}

}  // namespace pyrelume::stacking

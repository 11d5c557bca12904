#include "finish/flat_disk.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "least_squares.h"

namespace pyrelume {
namespace {

constexpr double kSmallestRadius = 16;
constexpr double kProfileReach = 0.96;  // of the radius: the law is fitted inside it
constexpr double kGainHold = 0.97;      // the gain stops changing here
constexpr double kTiltReach = 0.9;      // the illumination is fitted inside it
constexpr double kLargestGain = 8;      // a law that falls towards zero gains no more

// The samples' mean over the channels, as the disk's brightness.
double brightnessAt(const Image16& picture, int x, int y) {
    double sum = 0;
    for (int c = 0; c < picture.channels(); ++c) {
        sum += picture.sample(x, y, c);
    }
    return sum / picture.channels();
}

struct Window {
    int left, top, right, bottom;  // right and bottom beyond the last
};

Window windowAbout(const Image16& picture, const LimbCircle& limb, double reach) {
    return {std::max(0, static_cast<int>(std::floor(limb.centerX - reach))),
            std::max(0, static_cast<int>(std::floor(limb.centerY - reach))),
            std::min(picture.width(), static_cast<int>(std::ceil(limb.centerX + reach)) + 1),
            std::min(picture.height(), static_cast<int>(std::ceil(limb.centerY + reach)) + 1)};
}

// The cubic law of limb darkening in mu.
struct Law {
    std::array<double, 4> c{};
    double at(double r) const {
        const double mu = std::sqrt(std::max(0.0, 1 - r * r));
        return c[0] + mu * (c[1] + mu * (c[2] + mu * c[3]));
    }
};

// The illumination across the disk: a quadratic in x and y, in radii from the centre.
struct Illumination {
    std::array<double, 6> c{1, 0, 0, 0, 0, 0};
    static std::array<double, 6> terms(double u, double v) {
        return {1, u, v, u * u, u * v, v * v};
    }
    double at(double u, double v) const {
        const auto t = terms(u, v);
        double sum = 0;
        for (std::size_t i = 0; i < t.size(); ++i) {
            sum += c[i] * t[i];
        }
        return sum;
    }
};

class DiskModel {
public:
    DiskModel(const Image16& picture, const LimbCircle& limb) : picture_(picture), limb_(limb) {}

    // The law fitted to the ring medians of the picture divided by the illumination.
    bool fitLaw() {
        const int rings = static_cast<int>(kProfileReach * limb_.radius) + 1;
        std::vector<std::vector<float>> ringSamples(static_cast<std::size_t>(rings));
        forEachWithin(kProfileReach, 1, [&](int x, int y, double u, double v, double r) {
            const auto ring = static_cast<std::size_t>(r * limb_.radius);
            ringSamples[std::min(ring, ringSamples.size() - 1)].push_back(
                static_cast<float>(brightnessAt(picture_, x, y) / illumination_.at(u, v)));
        });
        LeastSquares<4> fit;
        std::size_t measured = 0;
        for (std::size_t ring = 0; ring < ringSamples.size(); ++ring) {
            std::vector<float>& samples = ringSamples[ring];
            if (samples.empty()) {
                continue;
            }
            auto middle = samples.begin() + static_cast<std::ptrdiff_t>(samples.size() / 2);
            std::nth_element(samples.begin(), middle, samples.end());
            const double r = (static_cast<double>(ring) + 0.5) / limb_.radius;
            const double mu = std::sqrt(std::max(0.0, 1 - r * r));
            fit.add({1, mu, mu * mu, mu * mu * mu}, *middle, static_cast<double>(samples.size()));
            ++measured;
        }
        const auto solved = measured >= 8 ? fit.solve() : std::nullopt;
        if (!solved) {
            return false;
        }
        law_.c = *solved;
        return law_.at(0) > 0;
    }

    // The illumination fitted to what the law leaves, its value at the centre 1.
    bool fitIllumination() {
        LeastSquares<6> fit;
        const int step = std::max(1, static_cast<int>(limb_.radius / 150));
        forEachWithin(kTiltReach, step, [&](int x, int y, double u, double v, double r) {
            const double expected = law_.at(r);
            if (expected > 0) {
                fit.add(Illumination::terms(u, v), brightnessAt(picture_, x, y) / expected);
            }
        });
        const auto solved = fit.solve();
        if (!solved || (*solved)[0] <= 0) {
            return false;
        }
        illumination_.c = *solved;
        for (double& c : illumination_.c) {
            c /= (*solved)[0];
        }
        return true;
    }

    // The gain that brings the pixel at (u, v) radii from the centre to the centre's level.
    double gainAt(double u, double v, double feather) const {
        const double r = std::hypot(u, v);
        const double held = std::min(r, kGainHold);
        const double scale = held / std::max(r, 1e-12);
        const double model = law_.at(held) * illumination_.at(u * scale, v * scale);
        const double gain =
            std::clamp(law_.at(0) / std::max(model, 1e-9), 1 / kLargestGain, kLargestGain);
        if (r <= 1) {
            return gain;
        }
        const double beyond = (r - 1) * limb_.radius / std::max(feather, 1e-9);
        if (beyond >= 1) {
            return 1;
        }
        const double smooth = beyond * beyond * (3 - 2 * beyond);
        return gain + (1 - gain) * smooth;
    }

private:
    template <typename Visit>
    void forEachWithin(double reach, int step, Visit&& visit) const {
        const Window window = windowAbout(picture_, limb_, reach * limb_.radius);
        for (int y = window.top; y < window.bottom; y += step) {
            const double v = (y - limb_.centerY) / limb_.radius;
            for (int x = window.left; x < window.right; x += step) {
                const double u = (x - limb_.centerX) / limb_.radius;
                const double r = std::hypot(u, v);
                if (r < reach) {
                    visit(x, y, u, v, r);
                }
            }
        }
    }

    const Image16& picture_;
    LimbCircle limb_;
    Law law_;
    Illumination illumination_;
};

}  // namespace

void flattenDisk(Image16& picture, const LimbCircle& limb, double feather) {
    if (picture.empty() || !(limb.radius >= kSmallestRadius) || !std::isfinite(limb.radius) ||
        !std::isfinite(limb.centerX) || !std::isfinite(limb.centerY)) {
        return;
    }
    // The law first, then the illumination it leaves, then the law again without it: a tilt
    // leaves the rings' medians nearly where they were, an off-centre bright spot does not.
    DiskModel model(picture, limb);
    if (!model.fitLaw() || !model.fitIllumination() || !model.fitLaw()) {
        return;
    }
    const Window window = windowAbout(picture, limb, limb.radius + feather);
    const int channels = picture.channels();
    for (int y = window.top; y < window.bottom; ++y) {
        const double v = (y - limb.centerY) / limb.radius;
        std::uint16_t* row = picture.row(y);
        for (int x = window.left; x < window.right; ++x) {
            const double gain = model.gainAt((x - limb.centerX) / limb.radius, v, feather);
            if (gain == 1) {
                continue;
            }
            for (int c = 0; c < channels; ++c) {
                std::uint16_t& sample = row[x * channels + c];
                sample =
                    static_cast<std::uint16_t>(std::clamp(std::lround(sample * gain), 0L, 65535L));
            }
        }
    }
}

}  // namespace pyrelume

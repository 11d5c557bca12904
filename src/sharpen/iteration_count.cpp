#include "iteration_count.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <numbers>
#include <vector>

#include "sharpen/noise_level.h"

namespace pyrelume {
namespace {

// Tiles as large as the bright part holds, up to this: the finer the rings, the better the
// spectrum follows a wide blur's fall.
constexpr int kLargestTile = 128;
constexpr int kSmallestTile = 16;
// Tiles overlap by half while the frame has room for few; beyond this many they abut, then
// stand apart, spread over the frame: more would cost time and tell nothing new.
constexpr std::size_t kEnoughTiles = 256;
// The part of the frame the count is chosen for: tiles whose every sample is at least this
// share of the brightest tile's mean, so that on a full disk neither the sky, which holds
// nothing to sharpen, nor the limb has a say.
constexpr double kBrightShare = 0.3;
// Where the blur passes less than this share of the power, what the frame holds is noise to
// the deconvolution, whatever made it: its rings give the noise (see noiseFloor).
constexpr double kBeyondReach = 1e-3;
constexpr double kEnoughInRing = 32;
constexpr std::size_t kFewestEmptiedRings = 5;
constexpr double kSpreadsAboveNoise = 3;
// The standard deviation of a normal variable in median absolute deviations.
constexpr double kMedianDeviationsPerSpread = 1.4826;
// What three spreads come to for white noise in the rings of a 128-pixel tile.
constexpr double kWhiteNoiseSpread = 0.15;
// Too few rings with detail to tell how the scene's spectrum runs.
constexpr std::size_t kFewestDetailRings = 4;
// Frequencies the blur passes with less power than this are left out: no count restores them.
constexpr double kNothingPassed = 1e-12;

// Only this library plans single-precision transforms, and FFTW's planner is not thread safe.
std::mutex& plannerLock() {
    static std::mutex lock;
    return lock;
}

struct FloatArrayDeleter {
    void operator()(void* memory) const { fftwf_free(memory); }
};

struct Tile {
    int left = 0;
    int top = 0;
};

std::vector<int> tileStarts(int length, int tile, int step) {
    std::vector<int> starts;
    for (int start = 0; start + tile <= length; start += step) {
        starts.push_back(start);
    }
    if (!starts.empty() && starts.back() + tile < length) {
        starts.push_back(length - tile);
    }
    return starts;
}

// The tiles of the given size without untrusted samples whose lowest sample is bright; all
// of those without untrusted samples when none is (a frame of prominences on the sky).
std::vector<Tile> brightTiles(const Plane& observed, const Plane* dataWeights, int tile) {
    std::vector<int> columns;
    std::vector<int> rows;
    for (int step = tile / 2;; step += tile / 2) {
        columns = tileStarts(observed.width, tile, step);
        rows = tileStarts(observed.height, tile, step);
        if (columns.size() * rows.size() <= kEnoughTiles) {
            break;
        }
    }
    struct Levels {
        Tile tile;
        double mean;
        float lowest;
    };
    std::vector<Levels> trusted;
    double brightest = 0;
    for (const int top : rows) {
        for (const int left : columns) {
            double sum = 0;
            float lowest = observed.at(left, top);
            bool untrusted = false;
            for (int y = top; y < top + tile; ++y) {
                const float* row = observed.row(y) + left;
                const float* weights =
                    dataWeights != nullptr ? dataWeights->row(y) + left : nullptr;
                for (int x = 0; x < tile; ++x) {
                    sum += row[x];
                    lowest = std::min(lowest, row[x]);
                    untrusted = untrusted || (weights != nullptr && weights[x] <= 0);
                }
            }
            if (!untrusted) {
                trusted.push_back({{left, top}, sum / (static_cast<double>(tile) * tile), lowest});
                brightest = std::max(brightest, trusted.back().mean);
            }
        }
    }
    std::vector<Tile> tiles;
    for (const Levels& levels : trusted) {
        if (levels.lowest >= kBrightShare * brightest) {
            tiles.push_back(levels.tile);
        }
    }
    if (tiles.empty()) {
        for (const Levels& levels : trusted) {
            tiles.push_back(levels.tile);
        }
    }
    return tiles;
}

// The mean power spectrum of the tiles, each seen through a Hann window, in rings 1 / tile
// cycles per pixel wide about the origin, scaled so that white noise has its variance in
// every ring.
struct RadialSpectrum {
    int tile = 0;
    std::vector<double> power;
    std::vector<double> frequencies;  // how many went into each ring
};

RadialSpectrum radialSpectrum(const Plane& observed, int tile, const std::vector<Tile>& tiles) {
    std::vector<double> window(tile);
    for (int i = 0; i < tile; ++i) {
        window[i] = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * (i + 0.5) / tile);
    }
    const double centre = (tile - 1) / 2.0;
    double windowSum = 0;
    double windowMoment = 0;
    double windowPower = 0;
    for (int i = 0; i < tile; ++i) {
        windowSum += window[i];
        windowMoment += window[i] * (i - centre) * (i - centre);
        windowPower += window[i] * window[i];
    }
    const int half = tile / 2 + 1;
    const std::unique_ptr<float, FloatArrayDeleter> real(fftwf_alloc_real(tile * tile));
    const std::unique_ptr<fftwf_complex, FloatArrayDeleter> transform(
        fftwf_alloc_complex(tile * half));
    fftwf_plan plan = nullptr;
    {
        std::lock_guard lock(plannerLock());
        plan = fftwf_plan_dft_r2c_2d(tile, tile, real.get(), transform.get(), FFTW_ESTIMATE);
    }
    const int rings = static_cast<int>(std::ceil(tile / std::numbers::sqrt2)) + 1;
    std::vector<int> ringOf(static_cast<std::size_t>(tile) * half);
    for (int v = 0; v < tile; ++v) {
        const int fy = v <= tile / 2 ? v : v - tile;
        for (int u = 0; u < half; ++u) {
            ringOf[static_cast<std::size_t>(v) * half + u] =
                static_cast<int>(std::lround(std::hypot(u, fy)));
        }
    }
    RadialSpectrum spectrum{.tile = tile,
                            .power = std::vector<double>(rings),
                            .frequencies = std::vector<double>(rings)};
    for (const Tile& t : tiles) {
        // The tile's level and slope (a plane fitted under the window) are taken off: the
        // window would leak their power, the strongest there is, into the lowest rings.
        double level = 0;
        double slopeX = 0;
        double slopeY = 0;
        for (int y = 0; y < tile; ++y) {
            const float* row = observed.row(t.top + y) + t.left;
            for (int x = 0; x < tile; ++x) {
                const double weighted = window[x] * window[y] * row[x];
                level += weighted;
                slopeX += weighted * (x - centre);
                slopeY += weighted * (y - centre);
            }
        }
        level /= windowSum * windowSum;
        slopeX /= windowSum * windowMoment;
        slopeY /= windowSum * windowMoment;
        for (int y = 0; y < tile; ++y) {
            const float* row = observed.row(t.top + y) + t.left;
            for (int x = 0; x < tile; ++x) {
                const double plane = level + slopeX * (x - centre) + slopeY * (y - centre);
                real.get()[y * tile + x] =
                    static_cast<float>(window[x] * window[y] * (row[x] - plane));
            }
        }
        fftwf_execute(plan);
        for (std::size_t i = 0; i < ringOf.size(); ++i) {
            const fftwf_complex& value = transform.get()[i];
            spectrum.power[ringOf[i]] += value[0] * value[0] + value[1] * value[1];
        }
    }
    for (const int ring : ringOf) {
        spectrum.frequencies[ring] += static_cast<double>(tiles.size());
    }
    {
        std::lock_guard lock(plannerLock());
        fftwf_destroy_plan(plan);
    }
    for (int ring = 0; ring < rings; ++ring) {
        if (spectrum.frequencies[ring] > 0) {
            spectrum.power[ring] /= spectrum.frequencies[ring] * windowPower * windowPower;
        }
    }
    return spectrum;
}

RadialSpectrum brightSpectrum(const Plane& observed, const Plane* dataWeights) {
    const int shorter = std::min(observed.width, observed.height);
    std::vector<Tile> tiles;
    int tile = 0;
    for (int size = kLargestTile; size >= kSmallestTile; size /= 2) {
        if (size <= shorter) {
            tile = size;
            tiles = brightTiles(observed, dataWeights, tile);
            if (!tiles.empty()) {
                break;
            }
        }
    }
    if (tiles.empty()) {
        return {.tile = tile, .power = {}, .frequencies = {}};
    }
    return radialSpectrum(observed, tile, tiles);
}

// The power the Gaussian passes at f cycles per pixel, H(f)^2.
double squaredTransfer(float sigma, double f) {
    return std::exp(-4 * std::numbers::pi * std::numbers::pi * sigma * sigma * f * f);
}

// The noise, and the power a ring must exceed to hold detail: the median of the rings the
// blur has emptied (which leaves out the detail a seeing sharper than the model's left in the
// first of them), and that plus three times their spread, since noise is not quite white
// (rounding to 8 bits makes it stronger at middle frequencies than at the highest). Frames
// blurred too little to have such rings fall back to the fourth difference.
struct NoiseFloor {
    double variance = 0;
    double threshold = 0;
};

double median(std::vector<double> values) {
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

NoiseFloor noiseFloor(const RadialSpectrum& spectrum, float sigma, const Plane& observed,
                      const Plane* dataWeights) {
    std::vector<double> emptied;
    for (std::size_t ring = 1; ring < spectrum.power.size(); ++ring) {
        if (squaredTransfer(sigma, static_cast<double>(ring) / spectrum.tile) < kBeyondReach &&
            spectrum.frequencies[ring] >= kEnoughInRing) {
            emptied.push_back(spectrum.power[ring]);
        }
    }
    if (emptied.size() < kFewestEmptiedRings) {
        const double variance = std::pow(estimateNoise(observed, dataWeights), 2.0);
        return {variance, (1 + kWhiteNoiseSpread) * variance};
    }
    const double variance = median(emptied);
    for (double& power : emptied) {
        power = std::abs(power - variance);
    }
    const double spread = kMedianDeviationsPerSpread * median(emptied);
    return {variance, variance + kSpreadsAboveNoise * spread};
}

struct Ring {
    double frequencies;
    double transfer;     // H
    double sharp;        // |X|^2
    double unexplained;  // |Y|^2 - noise^2 - H^2 |X|^2
};

// Whether the sharp scene's spectrum, as the model infers it, grows over the last half
// octave of rings that hold detail: the mark of a seeing sharper than the model's, since a
// scene's spectrum falls there.
bool sharperThanTheModel(const std::vector<Ring>& rings) {
    const auto last =
        std::find_if(rings.rbegin(), rings.rend(), [](const Ring& r) { return r.sharp > 0; });
    if (last == rings.rend()) {
        return false;
    }
    const auto end = static_cast<std::size_t>(rings.rend() - last);  // one past the last
    if (end < kFewestDetailRings) {
        return false;
    }
    const auto start = static_cast<std::size_t>(std::floor(end / std::numbers::sqrt2));
    const auto around = [&](std::size_t at) {
        double sum = 0;
        for (std::size_t i = at > 0 ? at - 1 : at; i <= std::min(at + 1, end - 1); ++i) {
            sum += rings[i].sharp;
        }
        return sum;
    };
    return around(end - 2) > around(start);
}

}  // namespace

// Richardson-Lucy on a picture that varies little about its local level moves as a Landweber
// iteration of unit step on the relative deviations, started at the observation Y = H X + N:
// after k iterations a frequency passes with gain
//   G_k = q^k + (1 - q^k) / H,   q = 1 - H^2,
// H the Gaussian's transfer there. The sharpened picture's error against the sharp X is then
// expected to be
//   E |G_k Y - X|^2 = q^{2k} (1 - H)^2 |X|^2 + G_k^2 noise^2,
// whose change from no iteration at all,
//   (G_k^2 - 1) noise^2 - (1 - q^{2k}) (1 - H)^2 |X|^2,
// stays finite even where H vanishes. Summed over the rings of the bright part this is the
// error of the sharpened picture itself, which turns up once amplified noise outweighs
// restored detail, long before the error of its re-blur against the observation stops
// falling. |X|^2 comes from the observation's spectrum, (|Y|^2 - noise^2) / H^2, counted
// only in rings that stand clear of the noise. Where it grows toward the finest detail the
// frame holds, the seeing was sharper than the model (a scene's spectrum falls there, and
// taken at its word the model would ask for hundreds of iterations that ring): |X|^2 is then
// held from rising with frequency, and what the observation holds beyond H^2 |X|^2 counts
// as detail already at its strength, which every iteration over-amplifies by (G_k - 1)^2.
// Only the spectrum is needed, so the count is known before the first iteration.
int expectedBestIterations(const Plane& observed, float sigma, const Plane* dataWeights,
                           int largest) {
    const RadialSpectrum spectrum = brightSpectrum(observed, dataWeights);
    if (spectrum.power.empty()) {
        return 0;
    }
    const NoiseFloor floor = noiseFloor(spectrum, sigma, observed, dataWeights);
    std::vector<Ring> rings;
    for (std::size_t ring = 1; ring < spectrum.power.size(); ++ring) {
        const double squared = squaredTransfer(sigma, static_cast<double>(ring) / spectrum.tile);
        if (spectrum.frequencies[ring] > 0 && squared >= kNothingPassed) {
            const double detail = spectrum.power[ring] > floor.threshold
                                      ? spectrum.power[ring] - floor.variance
                                      : 0.0;
            rings.push_back({spectrum.frequencies[ring], std::sqrt(squared), detail / squared, 0});
        }
    }
    if (sharperThanTheModel(rings)) {
        double sharpest = std::numeric_limits<double>::infinity();
        for (Ring& r : rings) {
            sharpest = std::min(sharpest, r.sharp);
            r.unexplained = (r.sharp - sharpest) * r.transfer * r.transfer;
            r.sharp = sharpest;
        }
    }
    int best = 0;
    double lowest = 0;
    for (int k = 1; k <= largest; ++k) {
        double change = 0;
        for (const Ring& r : rings) {
            const double logQ = std::log1p(-std::min(r.transfer * r.transfer, 1 - 1e-12));
            const double fitted = -std::expm1(k * logQ);           // 1 - q^k
            const double fittedTwice = -std::expm1(2 * k * logQ);  // 1 - q^{2k}
            const double gain = 1 - fitted + fitted / r.transfer;  // G_k
            change += r.frequencies * ((gain * gain - 1) * floor.variance +
                                       (gain - 1) * (gain - 1) * r.unexplained -
                                       fittedTwice * (1 - r.transfer) * (1 - r.transfer) * r.sharp);
        }
        if (change < lowest) {
            lowest = change;
            best = k;
        }
    }
    return best;
}

}  // namespace pyrelume

// The intake's pixel stages on a full-frame solar image held in memory.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "intake/denoise.h"
#include "intake/recombine.h"
#include "intake/split.h"

namespace pyrelume {
namespace {

// Times the splitting, recombining and denoising of one synthetic 4096 x 4096 frame, first each
// stage alone and then all three in a row. The frame is built once and only read. The stages feed
// each other: the split gives a high and a low layer, recombining works the high one into the low
// one, and the filter then smooths that result in place.
constexpr int kSide = 4096;
constexpr int kCameraDepth = 12;
constexpr std::int32_t kBackground = 4;

// A bright disk with limb darkening on a dark sky with faint noise, as a 12-bit camera's
// frame decodes: the disk mostly fills the top byte, the sky lives in its low bits.
Bitmap32 makeSunImage() {
    Bitmap32 image(kSide, kSide);
    const double centre = kSide / 2.0;
    const double radius = kSide * 0.4;
    // The fixed seed gives the same picture in every run of the program, so timings stay
    // comparable.
    std::uint32_t noise = 12345;
    for (int y = 0; y < kSide; ++y) {
        Color32* row = image.row(y);
        for (int x = 0; x < kSide; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const double r = std::hypot(x - centre, y - centre) / radius;
            // The top two bits of the noise give 0 to 3.
            double level = 2.0 + static_cast<double>(noise >> 30);  // sky: 2..5
            if (r < 1.0) {
                const double mu = std::sqrt(1.0 - r * r);
                // Darkening towards the limb: at the centre mu is 1 and 225 is added, near the
                // edge mu nears 0 and only 90 is, so the disk spans about 92 to 230.
                level += 225.0 * (1.0 - 0.6 * (1.0 - mu));
            }
            const auto value = static_cast<std::uint8_t>(std::min(level, 255.0));
            row[x] = color32(255, value, value, value);
        }
    }
    return image;
}

const Bitmap32& sunImage() {
    static const Bitmap32 image = makeSunImage();
    return image;
}

void countPixels(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * std::int64_t{kSide} * kSide);
}

void BM_Split(benchmark::State& state) {
    for (auto _ : state) {
        Layers layers = splitLayers(sunImage(), kCameraDepth);
        benchmark::DoNotOptimize(layers.low.row(0));
    }
    countPixels(state);
}

void BM_Recombine(benchmark::State& state) {
    const Layers layers = splitLayers(sunImage(), kCameraDepth);
    Bitmap32 right;
    for (auto _ : state) {
        // Recombining overwrites its target, so each run needs the untouched low layer again; the
        // copy stays off the clock.
        state.PauseTiming();
        right = layers.low;
        state.ResumeTiming();
        recombineLayers(layers.high, right, Intensity::Standard, kBackground);
        benchmark::DoNotOptimize(right.row(0));
    }
    countPixels(state);
}

void BM_Denoise(benchmark::State& state) {
    // Splitting and recombining happen once before the loop, so that the filter alone is timed, on
    // the input it gets in the chain.
    const Layers layers = splitLayers(sunImage(), kCameraDepth);
    Bitmap32 recombined = layers.low;
    recombineLayers(layers.high, recombined, Intensity::Standard, kBackground);
    Bitmap32 right;
    for (auto _ : state) {
        state.PauseTiming();
        right = recombined;
        state.ResumeTiming();
        applyGaussianFilter(right);
        benchmark::DoNotOptimize(right.row(0));
    }
    countPixels(state);
}

void BM_WholeChain(benchmark::State& state) {
    for (auto _ : state) {
        // Fresh layers in every run, so nothing has to be restored between runs.
        Layers layers = splitLayers(sunImage(), kCameraDepth);
        recombineLayers(layers.high, layers.low, Intensity::Standard, kBackground);
        applyGaussianFilter(layers.low);
        benchmark::DoNotOptimize(layers.low.row(0));
    }
    countPixels(state);
}

BENCHMARK(BM_Split)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Recombine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Denoise)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeChain)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pyrelume

// The colouring and tone operations on a full-frame image held in memory, and batch
// colorization of a folder of files, one file after the other and with files prepared ahead.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "colour/batch.h"
#include "colour/palette.h"
#include "colour/tone.h"
#include "fixture_files.h"
#include "synthetic_sun.h"

namespace pyrelume {
namespace {

constexpr int kSide = 4096;
constexpr int kBatchSide = 2048;
constexpr int kBatchFiles = 20;

fixtures::SunScene sceneOfSide(int side, unsigned seed) {
    return {side, side, side / 2.0, side / 2.0, side * 0.42, seed};
}

// The sun frame's 16-bit samples by their top byte, as gray pixels.
Bitmap32 makeSunImage() {
    return fixtures::syntheticSunImage(sceneOfSide(kSide, 1));
}

const Bitmap32& sunImage() {
    static const Bitmap32 image = makeSunImage();
    return image;
}

// A warm ramp like the H-alpha strips: black at the bottom, near white at the top.
std::vector<Color32> halphaPalette() {
    std::vector<Color32> palette;
    for (int row = 0; row < 256; ++row) {
        const int level = 255 - row;
        palette.push_back(color32(255, static_cast<std::uint8_t>(level),
                                  static_cast<std::uint8_t>(level * 3 / 5),
                                  static_cast<std::uint8_t>(level / 4)));
    }
    return palette;
}

void countPixels(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * std::int64_t{kSide} * kSide);
}

void BM_ColourThroughPalette(benchmark::State& state) {
    const Bitmap32& image = sunImage();
    const std::vector<Color32> palette = halphaPalette();
    for (auto _ : state) {
        Bitmap32 coloured = colourThroughPalette(image, palette, PaletteDirection::Colorize);
        benchmark::DoNotOptimize(coloured.row(0));
    }
    countPixels(state);
}
BENCHMARK(BM_ColourThroughPalette)->Unit(benchmark::kMillisecond);

void BM_AdjustGamma(benchmark::State& state) {
    Bitmap32 image = sunImage();
    for (auto _ : state) {
        adjustGamma(image, 0.9f);
        benchmark::DoNotOptimize(image.row(0));
    }
    countPixels(state);
}
BENCHMARK(BM_AdjustGamma)->Unit(benchmark::kMillisecond);

// Both passes: every run starts again from the unstretched frame.
void BM_StretchImage(benchmark::State& state) {
    Bitmap32 image;
    for (auto _ : state) {
        state.PauseTiming();
        image = sunImage();
        state.ResumeTiming();
        benchmark::DoNotOptimize(stretchImage(image));
    }
    countPixels(state);
}
BENCHMARK(BM_StretchImage)->Unit(benchmark::kMillisecond);

// Half 8-bit PNG files, half 16-bit TIFF files, each a different sun.
const std::vector<std::string>& batchFiles() {
    static const fixtures::TempFolder folder;
    static const std::vector<std::string> files = [] {
        for (int i = 0; i < kBatchFiles; ++i) {
            const fixtures::SunScene scene = sceneOfSide(kBatchSide, static_cast<unsigned>(i + 1));
            std::vector<std::uint16_t> samples = fixtures::syntheticSun(scene);
            const std::string name = "sun" + std::to_string(i);
            if (i % 2 == 0) {
                for (std::uint16_t& sample : samples) {
                    sample >>= 8;
                }
                fixtures::writeGrayPng(folder / (name + ".png"), kBatchSide, kBatchSide, 8,
                                       samples);
            } else {
                fixtures::writeGrayTiff(folder / (name + ".tif"), kBatchSide, kBatchSide, 16,
                                        samples);
            }
        }
        return listBatchFiles(folder.path().string());
    }();
    return files;
}

// Argument: the workers beside the calling thread; 0 does everything in the calling thread.
void BM_ColorizeFiles(benchmark::State& state) {
    const std::vector<std::string>& files = batchFiles();
    const std::vector<Color32> palette = halphaPalette();
    for (auto _ : state) {
        int done = 0;
        colorizeFiles(
            files, palette, [&done](int count) { done = count; }, static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(done);
    }
    state.SetItemsProcessed(state.iterations() * kBatchFiles);
}
BENCHMARK(BM_ColorizeFiles)
    ->ArgName("workers")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

}  // namespace
}  // namespace pyrelume

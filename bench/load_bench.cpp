// A whole load as the window does it, without saving: decode a 16-bit TIFF,
// split, recombine and denoise.

#include <benchmark/benchmark.h>

#include "fixture_files.h"
#include "image/tiff_source.h"
#include "intake/denoise.h"
#include "intake/recombine.h"
#include "intake/split.h"
#include "synthetic_sun.h"

namespace pyrelume {
namespace {

// Times decoding a 16-bit TIFF alone and then the decode followed by the split, recombine and
// denoise steps, so the gap between the two results is the cost of the pixel stages. Both read one
// synthetic file, written on first use.
constexpr int kSide = 4096;

const std::string& sunTiff() {
    // Declared before the path, as the path's initializer writes into this folder; being static,
    // it lasts for all the benchmarks.
    static const fixtures::TempFolder folder;
    static const std::string path = [] {
        const std::string file = (folder / "sun.tif").string();
        fixtures::SunScene scene{kSide, kSide, kSide / 2.0, kSide / 2.0, kSide * 0.42, 1};
        fixtures::writeGrayTiff(file, kSide, kSide, 16, fixtures::syntheticSun(scene));
        return file;
    }();
    return path;
}

void countPixels(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * std::int64_t{kSide} * kSide);
}

void BM_DecodeTiff16(benchmark::State& state) {
    // Fetched before the loop, which keeps rendering and writing the file out of the timings.
    const std::string& file = sunTiff();
    for (auto _ : state) {
        Bitmap32 decoded = decodeTiff(file);
        benchmark::DoNotOptimize(decoded.row(0));
    }
    countPixels(state);
}

void BM_WholeLoadTiff16(benchmark::State& state) {
    const std::string& file = sunTiff();
    for (auto _ : state) {
        // Each run decodes anew, so the later steps may overwrite the layers freely.
        Layers layers = splitLayers(decodeTiff(file), 16);
        recombineLayers(layers.high, layers.low, Intensity::Bright, 5);
        applyGaussianFilter(layers.low);
        benchmark::DoNotOptimize(layers.low.row(0));
    }
    countPixels(state);
}

BENCHMARK(BM_DecodeTiff16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeLoadTiff16)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pyrelume

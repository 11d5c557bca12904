// Sharpening a 2048 x 2048 stacked frame in memory, on one thread and on two: the
// deconvolution alone (five iterations, so a run stays short), with the guard against
// ringing, and an unsharp mask; then the deconvolution left to choose its count beside the
// same count given, whose difference is the cost of the choice. bench/lr_floor_bench.sh times the
// whole command against the plain C floor.

#include <benchmark/benchmark.h>

#include <optional>

#include "sharpen/sharpen.h"
#include "sun_planes.h"

namespace pyrelume {
namespace {

const Plane& frame() {
    static const Plane plane = fixtures::sunPlane({.width = 2048,
                                                   .height = 2048,
                                                   .centreX = 1024,
                                                   .centreY = 1024,
                                                   .radius = 860,
                                                   .fineStructure = 0.03,
                                                   .seeingSigma = 2,
                                                   .noise = 0.0015,
                                                   .cameraBits = 12});
    return plane;
}

void runSharpen(benchmark::State& state, SharpenSettings settings) {
    const Plane& observed = frame();
    const int jobs = static_cast<int>(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(sharpenPlane(observed, settings, jobs));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(observed.samples.size()));
}

void BM_LucyRichardsonPlain(benchmark::State& state) {
    runSharpen(state, {.lucyRichardson = LucyRichardson{.sigma = 2, .iterations = 5},
                       .guardBrightEdges = false});
}
void BM_LucyRichardsonGuarded(benchmark::State& state) {
    runSharpen(state, {.lucyRichardson = LucyRichardson{.sigma = 2, .iterations = 5}});
}
void BM_LucyRichardsonChoosingItsCount(benchmark::State& state) {
    runSharpen(state, {.lucyRichardson = LucyRichardson{.sigma = 2}, .guardBrightEdges = false});
}
void BM_LucyRichardsonGivenTheChosenCount(benchmark::State& state) {
    static const std::optional<int> chosen =
        sharpenPlane(frame(), {.lucyRichardson = LucyRichardson{.sigma = 2}}, 2).chosenIterations;
    runSharpen(state, {.lucyRichardson = LucyRichardson{.sigma = 2, .iterations = chosen},
                       .guardBrightEdges = false});
    state.counters["iterations"] = chosen.value_or(0);
}
void BM_UnsharpMask(benchmark::State& state) {
    runSharpen(state, {.unsharpMasks = {{.sigma = 3, .amount = 1, .threshold = 0.1f}},
                       .guardBrightEdges = false});
}

BENCHMARK(BM_LucyRichardsonPlain)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LucyRichardsonGuarded)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LucyRichardsonChoosingItsCount)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LucyRichardsonGivenTheChosenCount)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnsharpMask)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pyrelume

// The automatic limb fit on a full frame: a 4096 x 4096 picture with a disk of radius 1800.

#include <benchmark/benchmark.h>

#include "disk/auto_limb.h"
#include "limb_disk.h"

namespace pyrelume {
namespace {

const Bitmap32& frame() {
    static const Bitmap32 image = [] {
        fixtures::LimbScene scene;
        scene.width = 4096;
        scene.height = 4096;
        scene.centreX = 2047.6;
        scene.centreY = 2051.3;
        scene.radius = 1800.4;
        scene.noise = 4;
        return fixtures::limbDisk(scene);
    }();
    return image;
}

void BM_FindLimb(benchmark::State& state) {
    const Bitmap32& image = frame();
    for (auto _ : state) {
        benchmark::DoNotOptimize(findLimb(image));
    }
}

BENCHMARK(BM_FindLimb)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pyrelume

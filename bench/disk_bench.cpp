// Disk insertion on a full frame: the copy of a large disk into the right image and the seam
// blend around it, and the seamless composite at full depth that may replace both.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "disk/disk_copy.h"
#include "disk/seam_blend.h"
#include "disk/seamless.h"

namespace pyrelume {
namespace {

constexpr int kSide = 4096;
constexpr std::int32_t kRadius = 1800;
constexpr Point kCentre{kSide / 2, kSide / 2};

Bitmap32 noiseImage(std::uint32_t seed) {
    Bitmap32 image(kSide, kSide);
    for (Color32& pixel : image.pixels()) {
        seed = seed * 1664525u + 1013904223u;
        pixel = seed;
    }
    return image;
}

const Bitmap32& leftImage() {
    static const Bitmap32 image = noiseImage(1);
    return image;
}

// Every run works on the same right image: the copy always writes the same pixels and the
// blend always does the same work, so the earlier runs' results do not change the timing.
Bitmap32& rightImage() {
    static Bitmap32 image = noiseImage(2);
    return image;
}

void BM_CopyDisk(benchmark::State& state) {
    for (auto _ : state) {
        copyDisk(leftImage(), rightImage(), kCentre, kRadius, {0, 0});
        benchmark::ClobberMemory();
    }
}

void BM_BlendSeam(benchmark::State& state) {
    for (auto _ : state) {
        blendSeam(rightImage(), kCentre, kRadius);
        benchmark::ClobberMemory();
    }
}

void BM_InsertAndBlend(benchmark::State& state) {
    for (auto _ : state) {
        copyDisk(leftImage(), rightImage(), kCentre, kRadius, {0, 0});
        blendSeam(rightImage(), kCentre, kRadius);
        benchmark::ClobberMemory();
    }
}

Image16 noiseImage16(std::uint32_t seed) {
    Image16 image(kSide, kSide, 1);
    for (std::uint16_t& sample : image.samples()) {
        seed = seed * 1664525u + 1013904223u;
        sample = static_cast<std::uint16_t>(seed >> 16);
    }
    return image;
}

// The disk and the prominence view at full depth; the composite's target is reused as the
// right image is above.
void BM_SeamlessComposite(benchmark::State& state) {
    static const Image16 disk = noiseImage16(3);
    static Image16 target = noiseImage16(4);
    const CircleFit limb{kCentre.X + 0.3, kCentre.Y - 0.2, kRadius + 0.4};
    for (auto _ : state) {
        composeSeamless(disk, target, LimbOutline::circle(limb), {0, 0});
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_CopyDisk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlendSeam)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertAndBlend)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeamlessComposite)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pyrelume

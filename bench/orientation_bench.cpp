// The turn and crop of a night's results about the disk: a 2048 x 2048 frame brought to a
// 1024-px square a little wider than the disk, as a gray 8-bit result, a colour one and a
// 16-bit one.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "disk/orientation.h"

namespace pyrelume {
namespace {

// Times the same turn and crop on three kinds of picture: 8-bit gray, 8-bit colour and 16-bit
// gray. Each frame holds repeatable noise from its own seed, is built on first use and is only
// read after that. One shared view and one shared loop keep the pixel format as the main
// difference between the results.
constexpr int kSide = 2048;

std::uint32_t nextNoise(std::uint32_t& seed) {
    // Advances the caller's seed, wrapping modulo 2^32. The low bits of such a generator repeat
    // after few steps, so the lowest eight are dropped and 24 bits are returned.
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
}

const Bitmap32& grayFrame() {
    static const Bitmap32 frame = [] {
        Bitmap32 image = Bitmap32::gray(kSide, kSide, 255);
        std::uint32_t seed = 1;
        for (int y = 0; y < kSide; ++y) {
            std::uint8_t* row = image.grayRow(y);
            for (int x = 0; x < kSide; ++x) {
                row[x] = static_cast<std::uint8_t>(nextNoise(seed));
            }
        }
        return image;
    }();
    return frame;
}

const Bitmap32& colourFrame() {
    static const Bitmap32 frame = [] {
        Bitmap32 image(kSide, kSide);
        std::uint32_t seed = 2;
        for (Color32& pixel : image.pixels()) {
            // The noise fills only the lower 24 bits, so the top byte stays 0xFF in every pixel.
            pixel = 0xFF000000u | nextNoise(seed);
        }
        return image;
    }();
    return frame;
}

const Image16& deepFrame() {
    static const Image16 frame = [] {
        Image16 image(kSide, kSide, 1, 0);
        std::uint32_t seed = 3;
        for (int y = 0; y < kSide; ++y) {
            std::uint16_t* row = image.row(y);
            for (int x = 0; x < kSide; ++x) {
                row[x] = static_cast<std::uint16_t>(nextNoise(seed));
            }
        }
        return image;
    }();
    return frame;
}

// The centre and angle are not whole numbers, so output pixels do not simply line up with those of
// the frame. Twice the half width is 2240, more than the frame's 2048.
constexpr OrientedView kView{.centreX = 1023.5,
                             .centreY = 1010.25,
                             .clockwiseDegrees = 17.3,
                             .halfWidth = 1120,
                             .side = 1024,
                             .fillWithSky = true};

// The frame is passed in ready made, so building it falls before the timed loop.
template <typename Picture>
void turn(benchmark::State& state, const Picture& frame) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(orientView(frame, kView));
    }
}

void BM_TurnGray8(benchmark::State& state) {
    turn(state, grayFrame());
}
void BM_TurnColour8(benchmark::State& state) {
    turn(state, colourFrame());
}
void BM_TurnGray16(benchmark::State& state) {
    turn(state, deepFrame());
}

BENCHMARK(BM_TurnGray8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TurnColour8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TurnGray16)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pyrelume

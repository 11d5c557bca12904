// Encoding a full-frame solar image as the program saves it, beside the same job done by
// calling libjpeg and libpng plainly. Each benchmark reports the file's size in "bytes".

#include <benchmark/benchmark.h>
#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "image/bmp_writer.h"
#include "image/jpeg_writer.h"
#include "image/png_writer.h"
#include "jpeg_files.h"
#include "synthetic_sun.h"

namespace pyrelume {
namespace {

constexpr int kSide = 4096;
using Bytes = std::vector<std::uint8_t>;

// The sun frame's 16-bit samples by their top byte, as gray pixels.
Bitmap32 makeSunImage() {
    return fixtures::syntheticSunImage({kSide, kSide, kSide / 2.0, kSide / 2.0, kSide * 0.42, 1});
}

const Bitmap32& sunImage() {
    static const Bitmap32 image = makeSunImage();
    return image;
}

// What the plain library calls start from: red, green and blue bytes, row after row.
const Bytes& sunRgb() {
    static const Bytes rgb = [] {
        Bytes bytes;
        bytes.reserve(sunImage().pixelCount() * 3);
        for (const Color32 pixel : sunImage().pixels()) {
            bytes.insert(bytes.end(), {redOf(pixel), greenOf(pixel), blueOf(pixel)});
        }
        return bytes;
    }();
    return rgb;
}

// libpng as most programs use it: its default row filters and zlib level 6.
Bytes plainPng(const Bytes& rgb, int width, int height) {
    Bytes out;
    std::vector<png_bytep> rows;
    for (int y = 0; y < height; ++y) {
        rows.push_back(const_cast<png_bytep>(rgb.data() + static_cast<std::size_t>(y) * width * 3));
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Everything with a destructor exists before this point, so the jump skips none.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("libpng failed");
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t length) {
            auto& bytes = *static_cast<Bytes*>(png_get_io_ptr(p));
            bytes.insert(bytes.end(), data, data + length);
        },
        nullptr);
    png_set_compression_level(png, 6);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

template <class Encode>
void measure(benchmark::State& state, Encode encode) {
    sunRgb();  // made once, outside the timings
    std::size_t size = 0;
    for (auto _ : state) {
        const Bytes file = encode();
        size = file.size();
        benchmark::DoNotOptimize(file.data());
    }
    state.counters["bytes"] = static_cast<double>(size);
    state.SetItemsProcessed(state.iterations() * std::int64_t{kSide} * kSide);
}

void BM_EncodeJpeg95(benchmark::State& state) {
    measure(state, [] { return encodeJpeg(sunImage(), 95); });
}

void BM_PlainLibjpeg95(benchmark::State& state) {
    measure(state, [] {
        return fixtures::plainJpeg(sunRgb(), kSide, kSide, fixtures::JpegSamples::Rgb, 95);
    });
}

void BM_EncodePngRgb(benchmark::State& state) {
    measure(state, [] { return encodePng(sunImage(), PngChannels::Rgb); });
}

void BM_PlainLibpngLevel6(benchmark::State& state) {
    measure(state, [] { return plainPng(sunRgb(), kSide, kSide); });
}

void BM_EncodePngByContent(benchmark::State& state) {
    measure(state, [] { return encodePngByContent(sunImage()); });
}

void BM_EncodeBmp(benchmark::State& state) {
    measure(state, [] { return encodeBmp(sunImage()); });
}

BENCHMARK(BM_EncodeJpeg95)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLibjpeg95)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodePngRgb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLibpngLevel6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodePngByContent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeBmp)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pyrelume

#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "fixture_files.h"
#include "image/bitmap32.h"

namespace pyrelume::fixtures {

// Sample values for `count` samples of `bits` bits: first the values the decoding rules
// single out (for 16 bits 0x1234, 0x12FF, 0x1211, 0xFF00, 0xFFFF...), then pseudo-random
// ones from a fixed seed.
std::vector<std::uint16_t> testSamples(std::size_t count, int bits, unsigned seed);

// A TIFF written by libtiff. Samples are pixel by pixel, samplesPerPixel values each
// (extra samples beyond the colour ones are marked as unassociated alpha), row by row.
struct TiffFixture {
    int width = 37;
    int height = 21;
    int bits = 16;
    std::uint16_t photometric = 1;  // PHOTOMETRIC_MINISBLACK
    int samplesPerPixel = 1;
    bool bigEndian = false;
    bool separatePlanes = false;
    bool tiled = false;  // 16 x 16 tiles, else strips of 5 rows
    std::uint16_t compression = 1;
    bool predictor = false;
    std::vector<std::uint16_t> samples;
    std::vector<std::uint16_t> colormap;  // red, then green, then blue entries
};
void writeTiff(const std::filesystem::path& path, const TiffFixture& tiff);

// A PNG written by libpng; samples as for TiffFixture, palette indexes for colour type 3.
struct PngFixture {
    int width = 37;
    int height = 21;
    int colorType = 0;  // PNG_COLOR_TYPE_GRAY
    int bitDepth = 16;
    bool interlaced = false;
    std::uint32_t gama = 0;  // no gAMA chunk when 0
    std::vector<std::uint16_t> samples;
    std::vector<std::uint8_t> palette;       // red, green, blue of each entry
    std::vector<std::uint8_t> transparency;  // a tRNS chunk for palettes when not empty
    int filters = 0;            // the PNG_FILTER_* libpng may choose from; 0: its default choice
    std::size_t idatBytes = 0;  // the most data of one IDAT chunk; 0: libpng's default
};
int pngChannels(int colorType);
void writePng(const std::filesystem::path& path, const PngFixture& png);

// A PNG that libpng would not write, with the given header, whose IDAT holds `rawRows`
// deflated.
std::vector<std::uint8_t> handMadePng(std::uint32_t width, std::uint32_t height, int bitDepth,
                                      int colorType, const std::vector<std::uint8_t>& rawRows);

// `bytes` as one zlib stream, as PNG's IDAT and TIFF's deflate strips hold them.
std::vector<std::uint8_t> zlibDeflated(const std::vector<std::uint8_t>& bytes);

// An 8-bit gray TIFF of width x height pixels in one deflated strip of `stripBytes`, which
// need not hold the rows the image has.
std::vector<std::uint8_t> deflatedStripTiff(std::uint32_t width, std::uint32_t height,
                                            const std::vector<std::uint8_t>& stripBytes);

std::vector<std::uint8_t> readBytes(const std::filesystem::path& path);

}  // namespace pyrelume::fixtures

/*
 * Produces PNG and TIFF test images in two ways. writeTiff and writePng pack 16-bit sample values
 * into rows and hand them to libtiff and libpng, which write a file; the handmade builders
 * assemble the bytes in memory, so headers and data may disagree. Sample vectors must hold width x
 * height x channels values, as the row code indexes them without a bounds check. Failures that are
 * detected surface as std::runtime_error through check.
 */
#include "codec_fixtures.h"

#include <png.h>
#include <tiffio.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace pyrelume::fixtures {
namespace {

// Packs samples of `bits` bits: 16-bit ones in native or big-endian byte order, smaller
// ones most significant bits first, as both TIFF and PNG want them.
std::vector<std::uint8_t> pack(const std::uint16_t* samples, std::size_t count, int bits,
                               bool bigEndian16) {
    std::vector<std::uint8_t> bytes;
    if (bits == 16) {
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint16_t v = samples[i];
            if (bigEndian16) {
                bytes.insert(bytes.end(),
                             {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
            } else {
                const auto* raw = reinterpret_cast<const std::uint8_t*>(&v);
                bytes.insert(bytes.end(), raw, raw + 2);
            }
        }
        return bytes;
    }
    // Rounds up to whole bytes: three 4-bit samples are 12 bits and take 2 bytes. The zero fill
    // matters because the loop below only ORs bits in.
    bytes.assign((count * bits + 7) / 8, 0);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t bit = i * bits;
        // With 4 bits, sample 0 is shifted by 4 into the high half and sample 1 by 0 into the low
        // half. This needs a depth that divides 8, so that no sample straddles two bytes, and
        // values that fit the depth, or they spill into their neighbours.
        bytes[bit / 8] |= static_cast<std::uint8_t>(samples[i] << (8 - bits - bit % 8));
    }
    return bytes;
}

// The samples of `cols` pixels from (x, y), all of them or only those of one plane.
std::vector<std::uint16_t> pickSamples(const TiffFixture& t, int x, int y, int cols, int plane) {
    std::vector<std::uint16_t> out;
    for (int i = 0; i < cols; ++i) {
        // Samples are stored interleaved even for a planar file; separating the planes happens
        // only here, by taking one value per pixel. For interleaved output, plane is ignored.
        const std::size_t pixel = static_cast<std::size_t>(y) * t.width + x + i;
        const auto* first = t.samples.data() + pixel * t.samplesPerPixel;
        if (t.separatePlanes) {
            out.push_back(first[plane]);
        } else {
            out.insert(out.end(), first, first + t.samplesPerPixel);
        }
    }
    return out;
}

void check(bool ok, const std::string& what) {
    if (!ok) {
        throw std::runtime_error("fixture: " + what);
    }
}

void appendBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

void appendPngChunk(std::vector<std::uint8_t>& out, const char* type,
                    const std::vector<std::uint8_t>& data) {
    appendBigEndian(out, static_cast<std::uint32_t>(data.size()));
    // The checksum starts after the length field: a PNG chunk's CRC covers its type and data,
    // while the length counts the data alone.
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    appendBigEndian(out, crc32(0, out.data() + start, static_cast<uInt>(out.size() - start)));
}

}  // namespace

std::vector<std::uint16_t> testSamples(std::size_t count, int bits, unsigned seed) {
    std::vector<std::uint16_t> samples;
    if (bits == 16) {
        samples = {0x1234, 0x12FF, 0x1211, 0xFF00, 0xFFFF, 0x0000, 0x00FF, 0x0100, 0x8000, 0x80FF};
    } else {
        samples = {0, static_cast<std::uint16_t>((1 << bits) - 1)};
    }
    // Drops the special values that do not fit when count is small, so the result has exactly
    // count samples.
    samples.resize(std::min(samples.size(), count));
    // The same seed repeats the same samples with a given standard library, but the distribution's
    // algorithm is left to the implementation, so exact values should not be hard-coded in tests.
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> value(0, (1 << bits) - 1);
    while (samples.size() < count) {
        samples.push_back(static_cast<std::uint16_t>(value(random)));
    }
    return samples;
}

void writeTiff(const std::filesystem::path& path, const TiffFixture& t) {
    // The legacy Deflate code is written on purpose; libtiff's warning about it is noise.
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    // Returning nonzero tells libtiff that the warning is dealt with, so its global handler is not
    // called as well.
    TIFFOpenOptionsSetWarningHandlerExtR(
        options, [](TIFF*, void*, const char*, const char*, va_list) { return 1; }, nullptr);
    TIFF* tif = TIFFOpenExt(path.c_str(), t.bigEndian ? "wb" : "wl", options);
    // Freed before the check, so that a failed open does not leak the options when check throws.
    TIFFOpenOptionsFree(options);
    check(tif != nullptr, "cannot create " + path.string());
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, t.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, t.height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, t.bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, t.samplesPerPixel);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, t.photometric);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, t.compression);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG,
                 t.separatePlanes ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    // The predictor tag belongs to the codec, so libtiff knows it only once a compression that
    // supports it has been set above.
    if (t.predictor) {
        TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    }
    // Grey and palette images both have one colour sample, so grey with alpha has one extra
    // sample, as has RGB with four.
    const int colourSamples = t.photometric == PHOTOMETRIC_RGB ? 3 : 1;
    if (t.samplesPerPixel > colourSamples) {
        const std::vector<std::uint16_t> extra(t.samplesPerPixel - colourSamples,
                                               EXTRASAMPLE_UNASSALPHA);
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, static_cast<std::uint16_t>(extra.size()),
                     extra.data());
    }
    if (!t.colormap.empty()) {
        // Each third of the colormap is one channel: 768 values give 256 entries each. libtiff
        // derives the number it reads from the bit depth, so the depth must be set first and each
        // third must hold 2^bits entries.
        const std::size_t n = t.colormap.size() / 3;
        TIFFSetField(tif, TIFFTAG_COLORMAP, t.colormap.data(), t.colormap.data() + n,
                     t.colormap.data() + 2 * n);
    }
    const int planes = t.separatePlanes ? t.samplesPerPixel : 1;
    bool ok = true;
    if (t.tiled) {
        constexpr int kTile = 16;
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, kTile);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, kTile);
        for (int plane = 0; plane < planes; ++plane) {
            for (int y = 0; y < t.height; y += kTile) {
                for (int x = 0; x < t.width; x += kTile) {
                    // Tiles are always full size, so those at the right and bottom edges keep
                    // zeros beyond the image: at width 37 the third tile has 5 real columns.
                    // TIFFTileSize depends on the tile and sample tags set above.
                    std::vector<std::uint8_t> tile(TIFFTileSize(tif), 0);
                    const std::size_t tileRow = tile.size() / kTile;
                    for (int r = 0; r < kTile && y + r < t.height; ++r) {
                        const auto row =
                            pickSamples(t, x, y + r, std::min(kTile, t.width - x), plane);
                        // Native order even for a big-endian file, since libtiff swaps 16-bit
                        // samples itself when writing.
                        const auto bytes = pack(row.data(), row.size(), t.bits, false);
                        std::copy(bytes.begin(), bytes.end(), tile.begin() + r * tileRow);
                    }
                    // Failures are collected rather than thrown, so that TIFFClose is still
                    // reached before the check at the end.
                    ok &= TIFFWriteTile(tif, tile.data(), x, y, 0, plane) >= 0;
                }
            }
        }
    } else {
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 5);
        for (int plane = 0; plane < planes; ++plane) {
            for (int y = 0; y < t.height; ++y) {
                const auto row = pickSamples(t, 0, y, t.width, plane);
                // A fresh, non-const buffer for each row, because libtiff may swap the bytes in
                // place.
                auto bytes = pack(row.data(), row.size(), t.bits, false);
                ok &= TIFFWriteScanline(tif, bytes.data(), y, plane) >= 0;
            }
        }
    }
    TIFFClose(tif);
    check(ok, "cannot write the samples of " + path.string());
}

int pngChannels(int colorType) {
    switch (colorType) {
        case PNG_COLOR_TYPE_RGB:
            return 3;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            return 2;
        case PNG_COLOR_TYPE_RGB_ALPHA:
            return 4;
        default:
            return 1;
    }
}

void writePng(const std::filesystem::path& path, const PngFixture& p) {
    const std::size_t rowSamples = static_cast<std::size_t>(p.width) * pngChannels(p.colorType);
    std::vector<std::vector<std::uint8_t>> rows;
    std::vector<png_bytep> rowPointers;
    for (int y = 0; y < p.height; ++y) {
        rows.push_back(pack(p.samples.data() + y * rowSamples, rowSamples, p.bitDepth, true));
    }
    // These pointers refer to the buffers in rows, which must stay unchanged until png_write_image
    // has returned.
    for (auto& row : rows) {
        rowPointers.push_back(row.data());
    }
    std::vector<png_color> palette;
    // Leftover bytes that do not make a full red, green, blue entry are ignored.
    for (std::size_t i = 0; i + 2 < p.palette.size(); i += 3) {
        palette.push_back({p.palette[i], p.palette[i + 1], p.palette[i + 2]});
    }

    std::FILE* file = std::fopen(path.c_str(), "wb");
    check(file != nullptr, "cannot create " + path.string());
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Everything with a destructor exists before this point, so the jump skips none.
    if (setjmp(png_jmpbuf(png))) {
        // libpng reports an error by jumping back to setjmp, so both resources are released here
        // before check throws.
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        check(false, "libpng cannot write " + path.string());
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, p.width, p.height, p.bitDepth, p.colorType,
                 p.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // gAMA is stored in units of 1/100000, so a gama of 45455 means 0.45455.
    if (p.gama != 0) {
        png_set_gAMA_fixed(png, info, static_cast<png_fixed_point>(p.gama));
    }
    if (!palette.empty()) {
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    }
    if (!p.transparency.empty()) {
        png_set_tRNS(png, info, p.transparency.data(), static_cast<int>(p.transparency.size()),
                     nullptr);
    }
    if (p.filters != 0) {
        png_set_filter(png, PNG_FILTER_TYPE_BASE, p.filters);
    }
    if (p.idatBytes != 0) {
        png_set_compression_buffer_size(png, p.idatBytes);
    }
    // The header chunks go out here, so all settings above have to be made before this call.
    png_write_info(png, info);
    // Takes the whole image at once, which lets libpng run the seven Adam7 passes itself when
    // interlacing is on.
    png_write_image(png, rowPointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

std::vector<std::uint8_t> handMadePng(std::uint32_t width, std::uint32_t height, int bitDepth,
                                      int colorType, const std::vector<std::uint8_t>& rawRows) {
    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    appendBigEndian(header, width);
    appendBigEndian(header, height);
    // The zeros are the compression, filter and interlace methods, which complete the 13 bytes of
    // IHDR. The image is therefore never interlaced, and rawRows must already carry the filter
    // byte that starts each row.
    header.insert(header.end(), {static_cast<std::uint8_t>(bitDepth),
                                 static_cast<std::uint8_t>(colorType), 0, 0, 0});
    appendPngChunk(out, "IHDR", header);
    appendPngChunk(out, "IDAT", zlibDeflated(rawRows));
    appendPngChunk(out, "IEND", {});
    return out;
}

std::vector<std::uint8_t> zlibDeflated(const std::vector<std::uint8_t>& bytes) {
    // compressBound gives the worst case; compress then overwrites packedSize with the real
    // length, to which the buffer is cut.
    uLongf packedSize = compressBound(static_cast<uLong>(bytes.size()));
    std::vector<std::uint8_t> packed(packedSize);
    check(compress(packed.data(), &packedSize, bytes.data(), static_cast<uLong>(bytes.size())) ==
              Z_OK,
          "cannot deflate");
    packed.resize(packedSize);
    return packed;
}

std::vector<std::uint8_t> deflatedStripTiff(std::uint32_t width, std::uint32_t height,
                                            const std::vector<std::uint8_t>& stripBytes) {
    // Entries stand in ascending tag order, as TIFF requires. Rows per strip equal the height,
    // which makes it a single strip, and the byte count is the size of stripBytes as passed, so
    // they must already be deflated.
    return handMadeTiff(
        {{TIFFTAG_IMAGEWIDTH, TIFF_LONG, width},
         {TIFFTAG_IMAGELENGTH, TIFF_LONG, height},
         {TIFFTAG_BITSPERSAMPLE, TIFF_SHORT, 8},
         {TIFFTAG_COMPRESSION, TIFF_SHORT, COMPRESSION_ADOBE_DEFLATE},
         {TIFFTAG_PHOTOMETRIC, TIFF_SHORT, PHOTOMETRIC_MINISBLACK},
         {TIFFTAG_STRIPOFFSETS, TIFF_LONG, 0},
         {TIFFTAG_ROWSPERSTRIP, TIFF_LONG, height},
         {TIFFTAG_STRIPBYTECOUNTS, TIFF_LONG, static_cast<std::uint32_t>(stripBytes.size())}},
        TIFFTAG_STRIPOFFSETS, stripBytes);
}

std::vector<std::uint8_t> readBytes(const std::filesystem::path& path) {
    // A file that cannot be opened gives an empty vector, not an exception. Binary mode prevents
    // newline translation.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace pyrelume::fixtures

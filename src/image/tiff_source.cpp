#include "image/tiff_source.h"

#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "byte_rows.h"
#include "image/every_core.h"
#include "image/errors.h"
#include "image/image16_convert.h"
#include "source_file.h"
#include "tiff_messages.h"
#include "zlib_stream.h"

namespace pyrelume {
namespace {

// More samples than this per pixel is no photograph; refusing them early keeps a forged
// header from sizing our row buffers.
constexpr std::uint16_t kMaxSamplesPerPixel = 16;

struct TiffMessages {
    std::string error;
};

// libtiff fails some reads past the end of a mapped file without a message of its own.
[[noreturn]] void fail(const std::string& what, const TiffMessages& messages) {
    throw DecodeError(
        what + " (" +
        (messages.error.empty() ? "the file is damaged or truncated" : messages.error) + ")");
}

// "II" or "MM", then 42 (classic) or 43 (BigTIFF) in that byte order. The file's size.
std::uint64_t checkSignature(const std::string& path) {
    std::uint8_t head[4] = {};
    const FileHandle file = openSourceFile(path, head, "not a TIFF file");
    const bool little =
        head[0] == 'I' && head[1] == 'I' && head[3] == 0 && (head[2] == 42 || head[2] == 43);
    const bool big =
        head[0] == 'M' && head[1] == 'M' && head[2] == 0 && (head[3] == 42 || head[3] == 43);
    if (!little && !big) {
        throw DecodeError("not a TIFF file");
    }
    return fileSizeOf(file.get());
}

TiffHandle openTiff(const std::string& path, TiffMessages& messages) {
    const TiffOptions options = tiffOptionsCapturing(messages.error);
    TiffHandle tif(TIFFOpenExt(path.c_str(), "r", options.get()));
    if (!tif) {
        fail("not a readable TIFF file", messages);
    }
    return tif;
}

// One colour channel of the exact path: the sample that feeds it and the bytes of the pixel
// it sets (a gray sample sets red, green and blue at once).
struct Channel {
    std::uint16_t sample;
    Color32 spread;
};

// 8- or 16-bit unsigned gray or RGB: the layouts whose 8-bit values the program fixes itself.
struct ExactLayout {
    int bits = 8;
    bool invert = false;
    bool separatePlanes = false;
    int samplesPerPixel = 1;
    std::vector<Channel> channels;
};

std::optional<ExactLayout> exactLayout(TIFF* tif, std::uint16_t samplesPerPixel) {
    std::uint16_t bits = 1, format = SAMPLEFORMAT_UINT, planar = PLANARCONFIG_CONTIG;
    std::uint16_t photometric = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric) || (bits != 8 && bits != 16) ||
        format != SAMPLEFORMAT_UINT) {
        return std::nullopt;
    }
    ExactLayout layout;
    layout.bits = bits;
    layout.separatePlanes = planar == PLANARCONFIG_SEPARATE;
    layout.samplesPerPixel = layout.separatePlanes ? 1 : samplesPerPixel;
    if (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE) {
        layout.invert = photometric == PHOTOMETRIC_MINISWHITE;
        layout.channels = {{0, 0x010101u}};
    } else if (photometric == PHOTOMETRIC_RGB && samplesPerPixel >= 3) {
        layout.channels = {{0, 0x010000u}, {1, 0x000100u}, {2, 0x000001u}};
    } else {
        return std::nullopt;
    }
    return layout;
}

// One run of samples of channel c into the 8-bit bitmap: 16-bit samples become
// floor(V * 255 / 65535).
template <typename Sample>
void storeRun(const Sample* samples, const ExactLayout& layout, std::size_t c, int count,
              Bitmap32& out, int x0, int y) {
    const auto eightBit = [&](int i) {
        std::uint32_t value = samples[static_cast<std::size_t>(i) * layout.samplesPerPixel];
        if constexpr (sizeof(Sample) == 2) {
            value = value * 255 / 65535;
        }
        return layout.invert ? 255 - value : value;
    };
    if (out.isGray()) {
        std::uint8_t* target = out.grayRow(y) + x0;
        for (int i = 0; i < count; ++i) {
            target[i] = static_cast<std::uint8_t>(eightBit(i));
        }
        return;
    }
    const Color32 spread = layout.channels[c].spread;
    Color32* target = out.row(y) + x0;
    for (int i = 0; i < count; ++i) {
        target[i] |= eightBit(i) * spread;
    }
}

// The same into the full-depth image: 8-bit samples fill the 16 bits (V * 257).
template <typename Sample>
void storeRun(const Sample* samples, const ExactLayout& layout, std::size_t c, int count,
              Image16& out, int x0, int y) {
    const std::size_t channels = static_cast<std::size_t>(out.channels());
    std::uint16_t* target = out.row(y) + static_cast<std::size_t>(x0) * channels + c;
    for (int i = 0; i < count; ++i) {
        std::uint32_t value = samples[static_cast<std::size_t>(i) * layout.samplesPerPixel];
        if constexpr (sizeof(Sample) == 1) {
            value *= 257;
        }
        if (layout.invert) {
            value = 65535 - value;
        }
        target[static_cast<std::size_t>(i) * channels] = static_cast<std::uint16_t>(value);
    }
}

// A decoded scanline or tile: `rows` rows of `rowSamples` samples each, holding the
// pixels from column x0 of image row y0 onward, of one plane when planes are separate.
struct Block {
    const void* data;
    std::size_t rowSamples;
    int plane;
    int x0, y0, cols, rows;
};

template <typename Out>
void storeBlock(const ExactLayout& layout, const Block& block, Out& out) {
    for (std::size_t c = 0; c < layout.channels.size(); ++c) {
        const Channel& channel = layout.channels[c];
        if (layout.separatePlanes && channel.sample != block.plane) {
            continue;
        }
        const std::size_t first = layout.separatePlanes ? 0 : channel.sample;
        for (int r = 0; r < block.rows; ++r) {
            const std::size_t offset = static_cast<std::size_t>(r) * block.rowSamples + first;
            if (layout.bits == 8) {
                storeRun(static_cast<const std::uint8_t*>(block.data) + offset, layout, c,
                         block.cols, out, block.x0, block.y0 + r);
            } else {
                storeRun(static_cast<const std::uint16_t*>(block.data) + offset, layout, c,
                         block.cols, out, block.x0, block.y0 + r);
            }
        }
    }
}

int planeCount(const ExactLayout& layout) {
    return layout.separatePlanes ? static_cast<int>(layout.channels.size()) : 1;
}

// A buffer for `bytes` of decoded samples, aligned for 16-bit access.
std::vector<std::uint16_t> sampleBuffer(std::uint64_t bytes) {
    return std::vector<std::uint16_t>(static_cast<std::size_t>(bytes / 2 + 1));
}

// Where one strip lies in the file and the image rows it holds.
struct StripPlace {
    std::uint64_t offset = 0;
    std::uint64_t storedBytes = 0;
    int y0 = 0;
    int rows = 0;
};

// The strips of one plane, in order from the top.
std::vector<StripPlace> stripsOfPlane(TIFF* tif, int plane, int height) {
    std::uint32_t rowsPerStrip = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    const int stripRows = static_cast<int>(
        std::clamp<std::uint32_t>(rowsPerStrip, 1, static_cast<std::uint32_t>(height)));
    std::vector<StripPlace> strips;
    for (int y0 = 0; y0 < height; y0 += stripRows) {
        const std::uint32_t strip = TIFFComputeStrip(tif, static_cast<std::uint32_t>(y0),
                                                     static_cast<std::uint16_t>(plane));
        strips.push_back({TIFFGetStrileOffset(tif, strip), TIFFGetStrileByteCount(tif, strip), y0,
                          std::min(stripRows, height - y0)});
    }
    return strips;
}

// What the inflating threads need of a file whose strips are deflated: asked of libtiff
// beforehand, on one thread, as its directory is no place for several.
struct DeflatedStrips {
    int descriptor = -1;
    std::uint64_t fileSize = 0;
    std::size_t rowBytes = 0;
    bool byteSwapped = false;
    bool predicted = false;

    // None when the strips of this file are not for libdeflate at all.
    static std::optional<DeflatedStrips> of(TIFF* tif, std::uint64_t fileSize) {
        std::uint16_t compression = COMPRESSION_NONE, predictor = PREDICTOR_NONE;
        std::uint16_t fillOrder = FILLORDER_MSB2LSB;
        TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
        TIFFGetFieldDefaulted(tif, TIFFTAG_PREDICTOR, &predictor);
        TIFFGetFieldDefaulted(tif, TIFFTAG_FILLORDER, &fillOrder);
        if (TIFFIsTiled(tif) ||
            (compression != COMPRESSION_ADOBE_DEFLATE && compression != COMPRESSION_DEFLATE) ||
            (predictor != PREDICTOR_NONE && predictor != PREDICTOR_HORIZONTAL) ||
            fillOrder != FILLORDER_MSB2LSB || TIFFFileno(tif) < 0) {
            return std::nullopt;
        }
        return DeflatedStrips{TIFFFileno(tif), fileSize,
                              static_cast<std::size_t>(TIFFScanlineSize64(tif)),
                              TIFFIsByteSwapped(tif) != 0, predictor == PREDICTOR_HORIZONTAL};
    }
};

// Deflated strips are inflated a whole strip at a time by libdeflate, several times faster
// than libtiff's zlib reads them row by row. A strip it cannot take exactly (a damaged
// stream, one padded past its rows, a strip inflating beyond kMaxInflatedStripBytes) is left
// to libtiff, whose reading and messages are then those of any other strip. One a thread.
class StripInflater {
public:
    StripInflater(const DeflatedStrips& strips, const ExactLayout& layout)
        : strips_(strips), layout_(layout) {}

    // Inflates the strip and undoes its predictor, into samples(). False when it is
    // libtiff's to read.
    bool read(const StripPlace& strip) {
        const std::uint64_t inflated = strips_.rowBytes * static_cast<std::uint64_t>(strip.rows);
        if (strip.storedBytes == 0 || strip.offset > strips_.fileSize ||
            strip.storedBytes > strips_.fileSize - strip.offset ||
            inflated > kMaxInflatedStripBytes) {
            return false;
        }
        raw_.resize(static_cast<std::size_t>(strip.storedBytes));
        if (!readAt(strip.offset)) {
            return false;
        }
        if (samples_.size() * 2 < inflated) {
            samples_.resize(static_cast<std::size_t>(inflated / 2 + 1));
        }
        if (!inflater_.inflateExactly(
                raw_, {reinterpret_cast<std::uint8_t*>(samples_.data()), inflated})) {
            return false;
        }
        if (layout_.bits == 16) {
            restoreSamples16(strip.rows);
        } else if (strips_.predicted) {
            restoreSamples8(strip.rows);
        }
        return true;
    }

    const void* samples() const { return samples_.data(); }

private:
    static constexpr std::uint64_t kMaxInflatedStripBytes = std::uint64_t{1} << 25;

    bool readAt(std::uint64_t offset) {
        for (std::size_t done = 0; done < raw_.size();) {
            const ssize_t got = ::pread(strips_.descriptor, raw_.data() + done, raw_.size() - done,
                                        static_cast<off_t>(offset + done));
            if (got <= 0) {
                return false;
            }
            done += static_cast<std::size_t>(got);
        }
        return true;
    }

    // Into the machine's byte order, then the predictor undone row by row.
    void restoreSamples16(int rows) {
        const std::size_t rowSamples = strips_.rowBytes / 2;
        for (int r = 0; r < rows; ++r) {
            std::uint16_t* row = samples_.data() + static_cast<std::size_t>(r) * rowSamples;
            if (strips_.byteSwapped) {
                TIFFSwabArrayOfShort(row, static_cast<tmsize_t>(rowSamples));
            }
            if (strips_.predicted) {
                addLeftSamples(row, rowSamples, pixelSamples());
            }
        }
    }

    void restoreSamples8(int rows) {
        auto* bytes = reinterpret_cast<std::uint8_t*>(samples_.data());
        for (int r = 0; r < rows; ++r) {
            addLeftSamples(bytes + static_cast<std::size_t>(r) * strips_.rowBytes, strips_.rowBytes,
                           pixelSamples());
        }
    }

    std::size_t pixelSamples() const { return static_cast<std::size_t>(layout_.samplesPerPixel); }

    const DeflatedStrips& strips_;
    const ExactLayout& layout_;
    ZlibInflater inflater_;
    std::vector<std::uint8_t> raw_;
    std::vector<std::uint16_t> samples_;
};

// A thread is worth starting for this many bytes of inflated samples.
constexpr std::uint64_t kInflatedBytesPerThread = std::uint64_t{1} << 20;

// Inflates every strip it can on every core, each thread storing whole strips, which share
// no rows. Marks the strips it stored.
template <typename Out>
void inflateStrips(const DeflatedStrips& deflated, const ExactLayout& layout,
                   std::span<const StripPlace> strips, int plane, Out& out,
                   std::vector<char>& stored) {
    const std::size_t rowSamples = static_cast<std::size_t>(out.width()) * layout.samplesPerPixel;
    const std::uint64_t inflatedBytes =
        deflated.rowBytes * static_cast<std::uint64_t>(out.height());
    std::atomic<std::size_t> next = 0;
    runOnEveryCore(threadsFor(inflatedBytes / kInflatedBytesPerThread), [&] {
        StripInflater inflater(deflated, layout);
        for (std::size_t i; (i = next++) < strips.size();) {
            const StripPlace& strip = strips[i];
            if (inflater.read(strip)) {
                storeBlock(
                    layout,
                    {inflater.samples(), rowSamples, plane, 0, strip.y0, out.width(), strip.rows},
                    out);
                stored[i] = 1;
            }
        }
    });
}

// Strip by strip: deflated ones through StripInflater where it can, the rest scanline by
// scanline, where libtiff keeps at most one raw strip and we one decoded row.
template <typename Out>
void readStrips(TIFF* tif, const ExactLayout& layout, Out& out, TiffMessages& messages,
                std::uint64_t fileSize) {
    const std::optional<DeflatedStrips> deflated = DeflatedStrips::of(tif, fileSize);
    std::vector<std::uint16_t> buffer = sampleBuffer(TIFFScanlineSize64(tif));
    const std::size_t rowSamples = static_cast<std::size_t>(out.width()) * layout.samplesPerPixel;
    for (int plane = 0; plane < planeCount(layout); ++plane) {
        const std::vector<StripPlace> strips = stripsOfPlane(tif, plane, out.height());
        std::vector<char> stored(strips.size(), 0);
        if (deflated) {
            inflateStrips(*deflated, layout, strips, plane, out, stored);
        }
        for (std::size_t i = 0; i < strips.size(); ++i) {
            if (stored[i]) {
                continue;
            }
            for (int y = strips[i].y0; y < strips[i].y0 + strips[i].rows; ++y) {
                if (TIFFReadScanline(tif, buffer.data(), static_cast<std::uint32_t>(y),
                                     static_cast<std::uint16_t>(plane)) < 0) {
                    fail("cannot read image data of row " + std::to_string(y), messages);
                }
                storeBlock(layout, {buffer.data(), rowSamples, plane, 0, y, out.width(), 1}, out);
            }
        }
    }
}

struct TileSize {
    std::uint32_t width = 0, height = 0;
};

TileSize tileSize(TIFF* tif) {
    TileSize tile;
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tile.width);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &tile.height);
    return tile;
}

// Tiles may overhang the image, but one larger than both the image padded to the 16-pixel
// tile grid and 4096 x 4096 would only make us allocate for pixels that cannot exist. Nor
// does a real tile need more than kMaxTileBytes of samples: a forged sample count and depth
// would otherwise turn a tile the size of the image into gigabytes of buffer.
void checkTileSize(TIFF* tif, std::uint32_t width, std::uint32_t height) {
    constexpr std::uint64_t kMaxTileBytes = std::uint64_t{1} << 28;
    const TileSize tile = tileSize(tif);
    const auto padded = [](std::uint32_t side) { return (std::uint64_t{side} + 15) / 16 * 16; };
    const std::uint64_t tileArea = std::uint64_t{tile.width} * tile.height;
    const std::uint64_t tileBytes = TIFFTileSize64(tif);
    if (tileArea == 0 ||
        tileArea > std::max<std::uint64_t>(padded(width) * padded(height), 1u << 24) ||
        tileBytes == 0 || tileBytes > kMaxTileBytes) {
        throw DecodeError("unsupported layout: tiles of " + std::to_string(tile.width) + " x " +
                          std::to_string(tile.height) + " pixels, " + std::to_string(tileBytes) +
                          " bytes each");
    }
}

template <typename Out>
void readTiles(TIFF* tif, const ExactLayout& layout, Out& out, const TiffMessages& messages) {
    const auto [tileWidth, tileHeight] = tileSize(tif);
    std::vector<std::uint16_t> buffer = sampleBuffer(TIFFTileSize64(tif));
    const std::size_t rowSamples = std::size_t{tileWidth} * layout.samplesPerPixel;
    const int width = out.width(), height = out.height();
    for (int plane = 0; plane < planeCount(layout); ++plane) {
        for (std::int64_t y = 0; y < height; y += tileHeight) {
            for (std::int64_t x = 0; x < width; x += tileWidth) {
                if (TIFFReadTile(tif, buffer.data(), static_cast<std::uint32_t>(x),
                                 static_cast<std::uint32_t>(y), 0,
                                 static_cast<std::uint16_t>(plane)) < 0) {
                    fail("cannot read image data of the tile at " + std::to_string(x) + ", " +
                             std::to_string(y),
                         messages);
                }
                const int cols = static_cast<int>(std::min<std::int64_t>(tileWidth, width - x));
                const int rows = static_cast<int>(std::min<std::int64_t>(tileHeight, height - y));
                storeBlock(layout,
                           {buffer.data(), rowSamples, plane, static_cast<int>(x),
                            static_cast<int>(y), cols, rows},
                           out);
            }
        }
    }
}

// libtiff renders the layouts the program has no rule for straight into the bitmap's
// memory; only the byte order of each pixel then needs changing.
void readThroughRgba(TIFF* tif, Bitmap32& out, const TiffMessages& messages) {
    char reason[1024] = {};
    if (!TIFFRGBAImageOK(tif, reason)) {
        throw DecodeError("unsupported layout: " + std::string(reason));
    }
    if (!TIFFReadRGBAImageOriented(tif, static_cast<std::uint32_t>(out.width()),
                                   static_cast<std::uint32_t>(out.height()), out.pixels().data(),
                                   ORIENTATION_TOPLEFT, 1)) {
        fail("cannot read image data", messages);
    }
    for (Color32& pixel : out.pixels()) {
        pixel = color32(255, static_cast<std::uint8_t>(TIFFGetR(pixel)),
                        static_cast<std::uint8_t>(TIFFGetG(pixel)),
                        static_cast<std::uint8_t>(TIFFGetB(pixel)));
    }
}

template <typename Out>
void readExact(TIFF* tif, const ExactLayout& layout, Out& out, TiffMessages& messages,
               std::uint64_t fileSize) {
    if (TIFFIsTiled(tif)) {
        readTiles(tif, layout, out, messages);
    } else {
        readStrips(tif, layout, out, messages, fileSize);
    }
}

// The most a TIFF compression scheme can expand its data.
std::uint64_t maxExpansion(std::uint16_t compression) {
    switch (compression) {
        case COMPRESSION_NONE:
            return 1;
        case COMPRESSION_PACKBITS:
            return 64;  // two bytes give at most 128
        case COMPRESSION_DEFLATE:
        case COMPRESSION_ADOBE_DEFLATE:
            return kDeflateMaxExpansion;
        case COMPRESSION_LZW:
            return 4096;  // a code of 9 to 12 bits gives at most 4094 bytes
        case COMPRESSION_JPEG:
        case COMPRESSION_OJPEG:
            return 1024;
        default:
            // Fax codes and the rest: generous, and still far from a forged gigabyte.
            return std::uint64_t{1} << 20;
    }
}

// The decoded bytes of every strip or tile against the bytes the file holds for them: the
// byte counts of the directory, no more than the file's size.
void checkStoredData(TIFF* tif, std::uint32_t height, std::uint16_t samplesPerPixel,
                     std::uint64_t fileSize) {
    std::uint16_t compression = COMPRESSION_NONE, planar = PLANARCONFIG_CONTIG;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    const bool tiled = TIFFIsTiled(tif);
    const std::uint32_t striles = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    const std::uint64_t planes = planar == PLANARCONFIG_SEPARATE ? samplesPerPixel : 1;
    const std::uint64_t needed =
        tiled ? TIFFTileSize64(tif) * striles : TIFFScanlineSize64(tif) * height * planes;
    std::uint64_t stored = 0;
    for (std::uint32_t i = 0; i < striles && stored < fileSize; ++i) {
        stored += TIFFGetStrileByteCount(tif, i);
    }
    checkDataCanFill(needed, std::min(stored, fileSize), maxExpansion(compression));
}

struct TiffHeader {
    int width = 0;
    int height = 0;
    std::uint64_t fileSize = 0;
    std::optional<ExactLayout> layout;  // none: a layout only libtiff's RGBA reader knows
};

TiffHeader readHeader(TIFF* tif, std::uint64_t fileSize) {
    std::uint32_t width = 0, height = 0;
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) ||
        !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height)) {
        throw DecodeError("the image has no width or height");
    }
    checkImageSize(width, height);
    std::uint16_t samplesPerPixel = 1;
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samplesPerPixel);
    if (samplesPerPixel > kMaxSamplesPerPixel) {
        throw DecodeError("unsupported layout: " + std::to_string(samplesPerPixel) +
                          " samples per pixel");
    }
    TiffHeader header{static_cast<int>(width), static_cast<int>(height), fileSize,
                      exactLayout(tif, samplesPerPixel)};
    if (header.layout && TIFFIsTiled(tif)) {
        checkTileSize(tif, width, height);
    }
    checkStoredData(tif, height, samplesPerPixel, fileSize);
    return header;
}

// Opens the file and hands the open TIFF and its header to `decode`.
template <typename Decode>
auto withTiff(const std::string& path, Decode&& decode) {
    const std::uint64_t fileSize = checkSignature(path);
    TiffMessages messages;
    const TiffHandle handle = openTiff(path, messages);
    messages.error.clear();  // whatever libtiff put up with while opening is no failure
    return decode(handle.get(), readHeader(handle.get(), fileSize), messages);
}

}  // namespace

Bitmap32 decodeTiff(const std::string& path) {
    return withTiff(path, [](TIFF* tif, const TiffHeader& header, TiffMessages& messages) {
        // Gray samples are kept one byte a pixel; the store writes every one of them.
        const bool gray = header.layout && header.layout->channels.size() == 1;
        Bitmap32 image = gray ? Bitmap32::gray(header.width, header.height, alphaOf(kOpaqueBlack))
                              : Bitmap32(header.width, header.height, kOpaqueBlack);
        if (image.empty()) {
            return image;
        }
        if (header.layout) {
            readExact(tif, *header.layout, image, messages, header.fileSize);
        } else {
            readThroughRgba(tif, image, messages);
        }
        return image;
    });
}

Image16 decodeTiff16(const std::string& path) {
    return withTiff(path, [](TIFF* tif, const TiffHeader& header, TiffMessages& messages) {
        if (!header.layout) {
            // The layouts only libtiff's RGBA reader knows (palettes, 1-4 bits, YCbCr, CMYK)
            // hold at most 8 bits a channel: read as the 8-bit view reads them, then widened.
            Bitmap32 rgba(header.width, header.height, kOpaqueBlack);
            if (!rgba.empty()) {
                readThroughRgba(tif, rgba, messages);
            }
            const auto pixels = rgba.pixels();
            const bool gray = std::all_of(pixels.begin(), pixels.end(), [](Color32 pixel) {
                return redOf(pixel) == greenOf(pixel) && greenOf(pixel) == blueOf(pixel);
            });
            return widenTo16Bits(rgba, gray ? 1 : 3);
        }
        Image16 image(header.width, header.height,
                      static_cast<int>(header.layout->channels.size()));
        image.setSourceBits(header.layout->bits);
        if (!image.empty()) {
            readExact(tif, *header.layout, image, messages, header.fileSize);
        }
        return image;
    });
}

std::optional<std::string> readTiffDateTime(const std::string& path) {
    checkSignature(path);
    TiffMessages messages;
    const TiffHandle handle = openTiff(path, messages);
    char* text = nullptr;
    if (TIFFGetField(handle.get(), TIFFTAG_DATETIME, &text) != 1 || text == nullptr) {
        return std::nullopt;
    }
    return std::string(text);
}

TiffDimensions readTiffDimensions(const std::string& path) {
    checkSignature(path);
    TiffMessages messages;
    const TiffHandle handle = openTiff(path, messages);
    TiffDimensions dimensions;
    TIFFGetField(handle.get(), TIFFTAG_IMAGEWIDTH, &dimensions.width);
    TIFFGetField(handle.get(), TIFFTAG_IMAGELENGTH, &dimensions.height);
    return dimensions;
}

}  // namespace pyrelume

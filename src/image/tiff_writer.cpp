#include "image/tiff_writer.h"

#include <tiffio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>

#include "byte_rows.h"
#include "image/every_core.h"
#include "tiff_messages.h"
#include "zlib_stream.h"

namespace pyrelume {
namespace {

// libtiff writes through these callbacks into a growing buffer, so the file itself can be
// written in one piece, whole or not at all.
struct MemoryFile {
    std::vector<std::uint8_t> bytes;
    std::uint64_t position = 0;
    std::string error;
};

MemoryFile& fileOf(thandle_t handle) {
    return *static_cast<MemoryFile*>(handle);
}

tmsize_t readMemory(thandle_t handle, void* data, tmsize_t size) {
    MemoryFile& file = fileOf(handle);
    const std::uint64_t available =
        file.position < file.bytes.size() ? file.bytes.size() - file.position : 0;
    const std::uint64_t count =
        std::min<std::uint64_t>(available, static_cast<std::uint64_t>(size));
    std::memcpy(data, file.bytes.data() + file.position, count);
    file.position += count;
    return static_cast<tmsize_t>(count);
}

tmsize_t writeMemory(thandle_t handle, void* data, tmsize_t size) {
    MemoryFile& file = fileOf(handle);
    const std::uint64_t end = file.position + static_cast<std::uint64_t>(size);
    if (end > file.bytes.size()) {
        file.bytes.resize(end);
    }
    std::memcpy(file.bytes.data() + file.position, data, static_cast<std::size_t>(size));
    file.position = end;
    return size;
}

toff_t seekMemory(thandle_t handle, toff_t offset, int whence) {
    MemoryFile& file = fileOf(handle);
    const std::uint64_t base = whence == SEEK_CUR   ? file.position
                               : whence == SEEK_END ? file.bytes.size()
                                                    : 0;
    file.position = base + offset;
    return file.position;
}

int closeMemory(thandle_t) {
    return 0;
}

toff_t sizeOfMemory(thandle_t handle) {
    return fileOf(handle).bytes.size();
}

// Strips of about this many bytes: enough of them to keep every core busy, each long enough
// that the restart of its deflate stream costs little size (strips of 64 KiB made files 3%
// larger, of 128 KiB 1%).
constexpr std::size_t kStripBytes = 1 << 18;

using Bytes = std::vector<std::uint8_t>;

struct StripLayout {
    bool eightBits;
    std::size_t rowBytes;
    int rowsPerStrip;
    std::size_t count;
};

StripLayout stripLayout(const Image16& image) {
    const bool eightBits = image.sourceBits() == 8;
    const std::size_t rowBytes =
        static_cast<std::size_t>(image.width()) * image.channels() * (eightBits ? 1 : 2);
    const int rowsPerStrip = static_cast<int>(std::clamp<std::size_t>(
        kStripBytes / rowBytes, 1, static_cast<std::size_t>(image.height())));
    const auto count = static_cast<std::size_t>((image.height() + rowsPerStrip - 1) / rowsPerStrip);
    return {eightBits, rowBytes, rowsPerStrip, count};
}

// Rows as the file stores them before deflate, under the horizontal predictor: each sample
// less the same sample of the pixel to its left (modulo its size), 16-bit samples in the
// file's little-endian order.
void predictRows(const Image16& image, const StripLayout& layout, int y0, int rows,
                 std::uint8_t* out) {
    const std::size_t channels = static_cast<std::size_t>(image.channels());
    const std::size_t samples = static_cast<std::size_t>(image.width()) * channels;
    for (int y = y0; y < y0 + rows; ++y, out += layout.rowBytes) {
        const std::uint16_t* in = image.row(y);
        if (layout.eightBits) {
            std::transform(in, in + samples, out, reduceTo8Bits);
            subtractLeftBytes(out, samples, channels);
            continue;
        }
        for (std::size_t i = 0; i < samples; ++i) {
            const auto difference =
                static_cast<std::uint16_t>(i < channels ? in[i] : in[i] - in[i - channels]);
            out[2 * i] = static_cast<std::uint8_t>(difference);
            out[2 * i + 1] = static_cast<std::uint8_t>(difference >> 8);
        }
    }
}

// Each strip predicted and deflated on its own, so the strips are shared among the cores.
std::vector<Bytes> compressStrips(const Image16& image, const StripLayout& layout) {
    std::vector<Bytes> strips(layout.count);
    std::atomic<std::size_t> next = 0;
    runOnEveryCore(strips.size(), [&] {
        ZlibCompressor compressor(deflateLevelFor(image.channels(), layout.eightBits ? 8 : 16));
        Bytes predicted(layout.rowBytes * static_cast<std::size_t>(layout.rowsPerStrip));
        Bytes compressed(compressor.bound(predicted.size()));
        for (std::size_t s; (s = next++) < strips.size();) {
            const int y0 = static_cast<int>(s) * layout.rowsPerStrip;
            const int rows = std::min(layout.rowsPerStrip, image.height() - y0);
            const std::span<const std::uint8_t> in(
                predicted.data(), layout.rowBytes * static_cast<std::size_t>(rows));
            predictRows(image, layout, y0, rows, predicted.data());
            const std::size_t length = compressor.compress(in, compressed);
            strips[s].assign(compressed.begin(), compressed.begin() + length);
        }
    });
    return strips;
}

// "YYYY:MM:DD hh:mm:ss", the form of the DateTime tag.
std::string tiffDateTime(std::chrono::sys_time<std::chrono::milliseconds> utc) {
    std::string text = isoTimeText(utc).substr(0, 19);
    text[4] = text[7] = ':';
    text[10] = ' ';
    return text;
}

// The facts as text: the key=value lines in ImageDescription, the moment in DateTime.
void setFactTags(TIFF* tif, const Image16& image, const ResultFacts& facts) {
    if (facts.empty()) {
        return;
    }
    TIFFSetField(tif, TIFFTAG_SOFTWARE, kWrittenBy);
    TIFFSetField(tif, TIFFTAG_IMAGEDESCRIPTION,
                 factLines(factCards(facts, image.height())).c_str());
    if (facts.observedUtc) {
        TIFFSetField(tif, TIFFTAG_DATETIME, tiffDateTime(*facts.observedUtc).c_str());
    }
}

void setTags(TIFF* tif, const Image16& image, const StripLayout& layout) {
    const auto channels = static_cast<std::uint16_t>(image.channels());
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(image.width()));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(image.height()));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, channels);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, layout.eightBits ? 8 : 16);
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC,
                 channels == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(layout.rowsPerStrip));
}

}  // namespace

std::vector<std::uint8_t> encodeTiff16(const Image16& image, const ResultFacts& facts) {
    if (image.empty()) {
        throw std::invalid_argument("an empty image cannot be encoded as TIFF");
    }
    const StripLayout layout = stripLayout(image);
    std::vector<Bytes> strips = compressStrips(image, layout);
    MemoryFile file;
    // The strips, then the directory and its arrays of offsets and counts: the file's size
    // nearly, so the buffer is not moved as it grows.
    std::size_t stripBytes = 0;
    for (const Bytes& strip : strips) {
        stripBytes += strip.size();
    }
    file.bytes.reserve(stripBytes + strips.size() * 16 + 4096);
    const TiffOptions options = tiffOptionsCapturing(file.error);
    const auto fail = [&](const char* what) {
        throw std::runtime_error(std::string(what) + (file.error.empty() ? "" : ": " + file.error));
    };
    {
        // Little-endian whatever the machine, as predictRows lays the samples out.
        const TiffHandle tif(TIFFClientOpenExt("memory", "wl", &file, readMemory, writeMemory,
                                               seekMemory, closeMemory, sizeOfMemory, nullptr,
                                               nullptr, options.get()));
        if (!tif) {
            fail("cannot start a TIFF file");
        }
        setTags(tif.get(), image, layout);
        setFactTags(tif.get(), image, facts);
        for (std::size_t s = 0; s < strips.size(); ++s) {
            if (TIFFWriteRawStrip(tif.get(), static_cast<std::uint32_t>(s), strips[s].data(),
                                  static_cast<tmsize_t>(strips[s].size())) < 0) {
                fail("cannot write TIFF strips");
            }
        }
        if (!TIFFWriteDirectory(tif.get())) {
            fail("cannot finish the TIFF file");
        }
    }
    return std::move(file.bytes);
}

}  // namespace pyrelume

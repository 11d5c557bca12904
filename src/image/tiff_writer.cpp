#include "image/tiff_writer.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include "tiff_messages.h"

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

// Deflate at level 4: as for PNG results, nearly the size of the default level in much less
// time.
constexpr int kDeflateLevel = 4;

}  // namespace

std::vector<std::uint8_t> encodeTiff16(const Image16& image) {
    if (image.empty()) {
        throw std::invalid_argument("an empty image cannot be encoded as TIFF");
    }
    MemoryFile file;
    const TiffOptions options = tiffOptionsCapturing(file.error);
    const auto fail = [&](const char* what) {
        throw std::runtime_error(std::string(what) + (file.error.empty() ? "" : ": " + file.error));
    };
    {
        const TiffHandle tif(TIFFClientOpenExt("memory", "w", &file, readMemory, writeMemory,
                                               seekMemory, closeMemory, sizeOfMemory, nullptr,
                                               nullptr, options.get()));
        if (!tif) {
            fail("cannot start a TIFF file");
        }
        const bool eightBits = image.sourceBits() == 8;
        const auto width = static_cast<std::uint32_t>(image.width());
        const auto height = static_cast<std::uint32_t>(image.height());
        const auto channels = static_cast<std::uint16_t>(image.channels());
        const std::size_t rowBytes =
            static_cast<std::size_t>(width) * channels * (eightBits ? 1 : 2);
        TIFFSetField(tif.get(), TIFFTAG_IMAGEWIDTH, width);
        TIFFSetField(tif.get(), TIFFTAG_IMAGELENGTH, height);
        TIFFSetField(tif.get(), TIFFTAG_SAMPLESPERPIXEL, channels);
        TIFFSetField(tif.get(), TIFFTAG_BITSPERSAMPLE, eightBits ? 8 : 16);
        TIFFSetField(tif.get(), TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT);
        TIFFSetField(tif.get(), TIFFTAG_PHOTOMETRIC,
                     channels == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
        TIFFSetField(tif.get(), TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif.get(), TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
        TIFFSetField(tif.get(), TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
        TIFFSetField(tif.get(), TIFFTAG_ZIPQUALITY, kDeflateLevel);
        TIFFSetField(tif.get(), TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
        TIFFSetField(tif.get(), TIFFTAG_ROWSPERSTRIP,
                     static_cast<std::uint32_t>(std::max<std::size_t>(1, 65536 / rowBytes)));

        std::vector<std::uint8_t> row(rowBytes);
        for (int y = 0; y < image.height(); ++y) {
            const std::uint16_t* samples = image.row(y);
            if (eightBits) {
                std::transform(samples, samples + rowBytes, row.begin(), reduceTo8Bits);
            } else {
                std::memcpy(row.data(), samples, rowBytes);  // libtiff writes native order
            }
            if (TIFFWriteScanline(tif.get(), row.data(), static_cast<std::uint32_t>(y), 0) < 0) {
                fail("cannot encode TIFF rows");
            }
        }
        if (!TIFFWriteDirectory(tif.get())) {
            fail("cannot finish the TIFF file");
        }
    }
    return std::move(file.bytes);
}

}  // namespace pyrelume

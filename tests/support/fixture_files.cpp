/*
 * Writes and reads the small files that tests feed to image loaders, and provides a temporary
 * folder that removes itself. TIFF and PNG pictures go through libtiff and libpng row by row,
 * while handMadeTiff lays out the bytes itself, so it can hold tag combinations a library would
 * not write. Failures to open or create a file are thrown as runtime_error.
 */
#include "fixture_files.h"

#include <png.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace pyrelume::fixtures {
namespace {

// Writes the lowest byte first: 0x1234 in two bytes becomes 34 12.
void appendLittleEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

}  // namespace

void setTiffDateTime(const std::filesystem::path& path, const std::string& dateTime) {
    // Opens the existing file for update; the pixel data stays as it is and only the directory is
    // written anew.
    TIFF* tiff = TIFFOpen(path.c_str(), "r+");
    if (!tiff) {
        throw std::runtime_error("cannot open " + path.string());
    }
    TIFFSetField(tiff, TIFFTAG_DATETIME, dateTime.c_str());
    TIFFRewriteDirectory(tiff);
    TIFFClose(tiff);
}

void writeGrayTiff(const std::filesystem::path& path, int width, int height, int bitsPerSample,
                   const std::vector<std::uint16_t>& samples, TiffCompression compression) {
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (!tiff) {
        throw std::runtime_error("cannot create " + path.string());
    }
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, bitsPerSample);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    if (compression == TiffCompression::Lzw) {
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    } else if (compression == TiffCompression::Deflate) {
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
        // The predictor tag belongs to the codec, so libtiff accepts it only after the compression
        // has been set. It stores differences between neighbouring samples.
        TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    }
    // The default depends on the row's size, so it is asked for after the width and sample format
    // are set.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
    std::vector<std::uint8_t> bytes;
    for (std::uint16_t sample : samples) {
        if (bitsPerSample == 16) {
            bytes.resize(bytes.size() + 2);
            // libtiff takes 16-bit samples in the machine's own byte order, so they are copied
            // without swapping.
            std::memcpy(bytes.data() + bytes.size() - 2, &sample, 2);
        } else {
            bytes.push_back(static_cast<std::uint8_t>(sample));
        }
    }
    const std::size_t rowBytes = bytes.size() / static_cast<std::size_t>(height);
    for (int y = 0; y < height; ++y) {
        // Rows go in order from the top, as compressed strips can only be written in sequence.
        TIFFWriteScanline(tiff, bytes.data() + rowBytes * y, static_cast<std::uint32_t>(y), 0);
    }
    TIFFClose(tiff);
}

void writeGrayPng(const std::filesystem::path& path, int width, int height, int bitsPerSample,
                  const std::vector<std::uint16_t>& samples, std::uint32_t gama) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        throw std::runtime_error("cannot create " + path.string());
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, bitsPerSample, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The value is gamma times 100000, so 45455 means 1/2.2. Zero leaves the chunk out, and it has
    // to be set before png_write_info writes the header chunks.
    if (gama != 0) {
        png_set_gAMA_fixed(png, info, static_cast<png_fixed_point>(gama));
    }
    png_write_info(png, info);
    const int bytesPerSample = bitsPerSample / 8;
    std::vector<png_byte> row(static_cast<std::size_t>(width) * bytesPerSample);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint16_t v = samples[static_cast<std::size_t>(y) * width + x];
            if (bytesPerSample == 2) {
                // PNG stores 16-bit samples with the high byte first: 0x1234 becomes 12 34.
                row[2 * x] = static_cast<png_byte>(v >> 8);
                row[2 * x + 1] = static_cast<png_byte>(v);
            } else {
                row[x] = static_cast<png_byte>(v);
            }
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

void writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    if (!file) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

void writeText(const std::filesystem::path& path, const std::string& text) {
    // Goes through the binary writer, so line ends reach the file unchanged.
    writeBytes(path, {text.begin(), text.end()});
}

std::string readText(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    // A file that cannot be opened reads as an empty string, not as an error.
    return {std::istreambuf_iterator<char>(file), {}};
}

TempFolder::TempFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "pyrelume-test-XXXXXX").string();
    // mkdtemp creates the folder and replaces the six X's in place, so it needs a writable buffer,
    // and the final name is read from it afterwards.
    if (!mkdtemp(pattern.data())) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    path_ = pattern;
}

TempFolder::~TempFolder() {
    // The overload with an error code does not report failure by throwing, which would end the
    // program if it escaped a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::vector<std::uint8_t> handMadeTiff(std::vector<TiffTag> tags, std::uint16_t offsetTag,
                                       const std::vector<std::uint8_t>& data) {
    // TIFF requires directory entries in ascending order of tag.
    std::sort(tags.begin(), tags.end(),
              [](const TiffTag& a, const TiffTag& b) { return a.tag < b.tag; });
    // The data follows the 8-byte header, the 2-byte entry count, 12 bytes for each entry and the
    // 4-byte link to the next directory. With three tags it starts at byte 50.
    const std::uint32_t dataOffset = 8 + 2 + 12 * static_cast<std::uint32_t>(tags.size()) + 4;
    std::vector<std::uint8_t> out = {'I', 'I', 42, 0};
    // The directory starts right after the header, at byte 8.
    appendLittleEndian(out, 8, 4);
    appendLittleEndian(out, static_cast<std::uint32_t>(tags.size()), 2);
    for (const TiffTag& t : tags) {
        appendLittleEndian(out, t.tag, 2);
        appendLittleEndian(out, t.type, 2);
        // Each entry declares a single value, which sits in the entry itself.
        appendLittleEndian(out, 1, 4);
        // The entry named by offsetTag gets the computed data position in place of its own value,
        // so callers need not know the layout.
        appendLittleEndian(out, t.tag == offsetTag ? dataOffset : t.value, 4);
    }
    appendLittleEndian(out, 0, 4);  // no next directory
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

}  // namespace pyrelume::fixtures

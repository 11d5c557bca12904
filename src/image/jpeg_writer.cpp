#include "image/jpeg_writer.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "jpeg_guard.h"

namespace pyrelume {
namespace {

// A Color32 lies in memory as the bytes of a 32-bit integer, which libjpeg-turbo can read
// directly as RGB with a spare byte; no row is copied.
constexpr J_COLOR_SPACE kColor32Layout =
    std::endian::native == std::endian::little ? JCS_EXT_BGRX : JCS_EXT_XRGB;

// Rows handed to libjpeg at a time: a gray bitmap's rows are spread to Color32 in a buffer of
// this many.
constexpr int kRowBatch = 16;

// Plain data shared with the guarded step.
struct EncodeJob {
    jpeg_compress_struct codec;
    JpegErrorTrap trap;
    const Bitmap32* image;
    Color32* grayRows;  // kRowBatch rows, for a gray image
    int quality;
    unsigned char* buffer;
    unsigned long size;
};

// Row y of the image as libjpeg reads it, in slot `slot` of the batch for a gray image.
JSAMPROW scanline(const EncodeJob& job, int y, int slot) {
    const Bitmap32& image = *job.image;
    if (!image.isGray()) {
        // libjpeg only reads the rows; its interface just lacks const.
        return reinterpret_cast<JSAMPROW>(const_cast<Color32*>(image.row(y)));
    }
    Color32* out = job.grayRows + static_cast<std::size_t>(slot) * image.width();
    const std::uint8_t* gray = image.grayRow(y);
    for (int x = 0; x < image.width(); ++x) {
        out[x] = gray[x] * 0x010101u;  // the spare byte is not read
    }
    return reinterpret_cast<JSAMPROW>(out);
}

void compress(EncodeJob& job) {
    jpeg_compress_struct& codec = job.codec;
    jpeg_create_compress(&codec);
    jpeg_mem_dest(&codec, &job.buffer, &job.size);
    codec.image_width = static_cast<JDIMENSION>(job.image->width());
    codec.image_height = static_cast<JDIMENSION>(job.image->height());
    codec.input_components = 4;
    codec.in_color_space = kColor32Layout;
    jpeg_set_defaults(&codec);
    jpeg_set_quality(&codec, job.quality, TRUE);
    jpeg_start_compress(&codec, TRUE);
    while (codec.next_scanline < codec.image_height) {
        JSAMPROW rows[kRowBatch];
        const int first = static_cast<int>(codec.next_scanline);
        const int count = std::min(kRowBatch, static_cast<int>(codec.image_height) - first);
        for (int slot = 0; slot < count; ++slot) {
            rows[slot] = scanline(job, first + slot, slot);
        }
        jpeg_write_scanlines(&codec, rows, static_cast<JDIMENSION>(count));
    }
    jpeg_finish_compress(&codec);
}

// Releases the codec and libjpeg's output buffer on every path, errors included.
struct EncodeJobOwner {
    EncodeJob job{};
    ~EncodeJobOwner() {
        jpeg_destroy_compress(&job.codec);
        std::free(job.buffer);
    }
};

}  // namespace

std::vector<std::uint8_t> encodeJpeg(const Bitmap32& image, int quality) {
    if (image.empty()) {
        throw std::invalid_argument("an empty image cannot be encoded as JPEG");
    }
    if (quality < 1 || quality > 100) {
        throw std::invalid_argument("JPEG quality must be between 1 and 100, not " +
                                    std::to_string(quality));
    }
    std::vector<Color32> grayRows(
        image.isGray() ? static_cast<std::size_t>(image.width()) * kRowBatch : 0);
    EncodeJobOwner owner;
    EncodeJob& job = owner.job;
    installErrorTrap(reinterpret_cast<j_common_ptr>(&job.codec), job.trap);
    job.image = &image;
    job.grayRows = grayRows.data();
    job.quality = quality;
    if (!runJpegGuarded(job.trap, compress, job)) {
        throw std::runtime_error(std::string("cannot encode JPEG: ") + job.trap.message);
    }
    return std::vector<std::uint8_t>(job.buffer, job.buffer + job.size);
}

}  // namespace pyrelume

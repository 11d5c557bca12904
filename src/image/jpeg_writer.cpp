#include "image/jpeg_writer.h"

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

// Plain data shared with the guarded step.
struct EncodeJob {
    jpeg_compress_struct codec;
    JpegErrorTrap trap;
    int width, height, quality;
    JSAMPROW* rows;
    unsigned char* buffer;
    unsigned long size;
};

void compress(EncodeJob& job) {
    jpeg_compress_struct& codec = job.codec;
    jpeg_create_compress(&codec);
    jpeg_mem_dest(&codec, &job.buffer, &job.size);
    codec.image_width = static_cast<JDIMENSION>(job.width);
    codec.image_height = static_cast<JDIMENSION>(job.height);
    codec.input_components = 4;
    codec.in_color_space = kColor32Layout;
    jpeg_set_defaults(&codec);
    jpeg_set_quality(&codec, job.quality, TRUE);
    jpeg_start_compress(&codec, TRUE);
    while (codec.next_scanline < codec.image_height) {
        jpeg_write_scanlines(&codec, job.rows + codec.next_scanline,
                             codec.image_height - codec.next_scanline);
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
    std::vector<JSAMPROW> rows(static_cast<std::size_t>(image.height()));
    for (int y = 0; y < image.height(); ++y) {
        // libjpeg only reads the rows; its interface just lacks const.
        rows[y] = reinterpret_cast<JSAMPROW>(const_cast<Color32*>(image.row(y)));
    }
    EncodeJobOwner owner;
    EncodeJob& job = owner.job;
    installErrorTrap(reinterpret_cast<j_common_ptr>(&job.codec), job.trap);
    job.width = image.width();
    job.height = image.height();
    job.quality = quality;
    job.rows = rows.data();
    if (!runJpegGuarded(job.trap, compress, job)) {
        throw std::runtime_error(std::string("cannot encode JPEG: ") + job.trap.message);
    }
    return std::vector<std::uint8_t>(job.buffer, job.buffer + job.size);
}

}  // namespace pyrelume

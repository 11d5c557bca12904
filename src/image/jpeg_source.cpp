/*
 * Turns a JPEG file into a 32-bit bitmap by letting libjpeg write straight into the bitmap's rows.
 * The work is split into two guarded steps, header then pixels, so that the size check and the
 * allocation happen between them in ordinary C++ code. Both steps share one job struct, and a
 * libjpeg failure in either comes back as a DecodeError.
 */
#include "image/jpeg_source.h"

#include <bit>
#include <cstdio>
#include <vector>

#include "image/errors.h"
#include "jpeg_guard.h"
#include "source_file.h"

namespace pyrelume {
namespace {

// libjpeg-turbo writes each pixel as the bytes of a Color32 with alpha 255, straight into
// the bitmap's rows; gray is spread over the three colours by the library.
constexpr J_COLOR_SPACE kColor32Layout =
    std::endian::native == std::endian::little ? JCS_EXT_BGRA : JCS_EXT_ARGB;

// Plain data shared with the guarded steps.
struct DecodeJob {
    jpeg_decompress_struct codec;
    JpegErrorTrap trap;
    std::FILE* file;
    JSAMPROW* rows;
};

void readHeader(DecodeJob& job) {
    jpeg_create_decompress(&job.codec);
    jpeg_stdio_src(&job.codec, job.file);
    jpeg_read_header(&job.codec, TRUE);
}

void readPixels(DecodeJob& job) {
    jpeg_decompress_struct& codec = job.codec;
    jpeg_start_decompress(&codec);
    // One call may deliver fewer rows than asked for; the library advances output_scanline itself.
    while (codec.output_scanline < codec.output_height) {
        jpeg_read_scanlines(&codec, job.rows + codec.output_scanline,
                            codec.output_height - codec.output_scanline);
    }
    jpeg_finish_decompress(&codec);
}

struct DecodeJobOwner {
    // Zeroed, so destroying a codec that was never created does nothing.
    DecodeJob job{};
    ~DecodeJobOwner() { jpeg_destroy_decompress(&job.codec); }

    void run(void (*step)(DecodeJob&)) {
        if (!runJpegGuarded(job.trap, step, job)) {
            throw DecodeError(std::string("cannot decode JPEG: ") + job.trap.message);
        }
    }
};

}  // namespace

Bitmap32 decodeJpeg(const std::string& path) {
    std::uint8_t soi[2] = {};
    const FileHandle file = openSourceFile(path, soi, "not a JPEG file");
    if (soi[0] != 0xFF || soi[1] != 0xD8) {
        throw DecodeError("not a JPEG file");
    }
    std::rewind(file.get());

    DecodeJobOwner owner;
    DecodeJob& job = owner.job;
    // Comes before readHeader, since creating the codec can already raise an error.
    installErrorTrap(reinterpret_cast<j_common_ptr>(&job.codec), job.trap);
    job.file = file.get();
    owner.run(readHeader);
    const J_COLOR_SPACE space = job.codec.jpeg_color_space;
    if (space == JCS_CMYK || space == JCS_YCCK) {
        throw DecodeError("CMYK JPEG files are not supported");
    }
    checkImageSize(job.codec.image_width, job.codec.image_height);

    Bitmap32 image(static_cast<int>(job.codec.image_width),
                   static_cast<int>(job.codec.image_height), kOpaqueBlack);
    // Kept here rather than in readPixels, where a longjmp would skip its destructor.
    std::vector<JSAMPROW> rows(static_cast<std::size_t>(image.height()));
    for (int y = 0; y < image.height(); ++y) {
        rows[y] = reinterpret_cast<JSAMPROW>(image.row(y));
    }
    // Set between the steps: jpeg_read_header resets it to a default, and jpeg_start_decompress
    // acts on it.
    job.codec.out_color_space = kColor32Layout;
    job.rows = rows.data();
    owner.run(readPixels);
    return image;
}

}  // namespace pyrelume

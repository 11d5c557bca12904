/*
 * Encodes samples to JPEG, and decodes JPEG to facts and RGB pixels, in memory through libjpeg's C
 * interface. Both public functions fill a job on the heap, install a Trap on its codec, then run
 * the libjpeg calls through guarded. The job's destructor releases libjpeg's memory on success and
 * failure alike.
 */
#include "jpeg_files.h"

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <jpeglib.h>
// clang-format on

#include <csetjmp>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace pyrelume::fixtures {
namespace {

// libjpeg's fatal errors come back here by longjmp and leave as an exception. The guarded
// bodies keep nothing with a destructor on their own stack.
struct Trap {
    // Must stay the first member: libjpeg hands back only a pointer to manager, which leave casts
    // to the whole Trap.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg requires that error_exit does not return. The message is formatted before the jump,
// while the codec still holds the error's code and parameters.
void leave(j_common_ptr codec) {
    Trap& trap = *reinterpret_cast<Trap*>(codec->err);
    codec->err->format_message(codec, trap.message);
    std::longjmp(trap.jump, 1);
}

// Has to run before the codec is created, as jpeg_create_* can already fail and keeps the err
// pointer it finds. The empty output_message keeps warnings off stderr.
template <class Codec>
void trapErrors(Codec& codec, Trap& trap) {
    codec.err = jpeg_std_error(&trap.manager);
    trap.manager.error_exit = leave;
    trap.manager.output_message = [](j_common_ptr) {};
}

template <class Job>
void guarded(Trap& trap, Job& job, void (*body)(Job&)) {
    // The jump target is valid only while this call runs, so each phase sets it anew.
    if (setjmp(trap.jump)) {
        throw std::runtime_error(trap.message);
    }
    body(job);
}

struct Compression {
    jpeg_compress_struct codec{};
    Trap trap;
    const std::uint8_t* samples = nullptr;
    int width = 0, height = 0, quality = 0;
    JpegSamples kind = JpegSamples::Rgb;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    ~Compression() {
        // Does nothing for a codec that was never created, since its zeroed struct has no memory
        // manager.
        jpeg_destroy_compress(&codec);
        std::free(buffer);
    }
};

void compress(Compression& job) {
    jpeg_create_compress(&job.codec);
    // As buffer is null, libjpeg allocates the output with malloc, hence std::free in the
    // destructor. Both buffer and size are final only after jpeg_finish_compress.
    jpeg_mem_dest(&job.codec, &job.buffer, &job.size);
    job.codec.image_width = static_cast<JDIMENSION>(job.width);
    job.codec.image_height = static_cast<JDIMENSION>(job.height);
    job.codec.input_components = static_cast<int>(job.kind);
    job.codec.in_color_space = job.kind == JpegSamples::Gray  ? JCS_GRAYSCALE
                               : job.kind == JpegSamples::Rgb ? JCS_RGB
                                                              : JCS_CMYK;
    // Derives the file's colour space from in_color_space, which must be set by now. It also
    // resets the quality, so jpeg_set_quality comes after it.
    jpeg_set_defaults(&job.codec);
    jpeg_set_quality(&job.codec, job.quality, TRUE);
    jpeg_start_compress(&job.codec, TRUE);
    const std::size_t stride = static_cast<std::size_t>(job.width) * job.codec.input_components;
    while (job.codec.next_scanline < job.codec.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(job.samples + job.codec.next_scanline * stride);
        jpeg_write_scanlines(&job.codec, &row, 1);
    }
    jpeg_finish_compress(&job.codec);
}

struct Decompression {
    jpeg_decompress_struct codec{};
    Trap trap;
    const std::vector<std::uint8_t>* jpeg = nullptr;
    JpegFacts* facts = nullptr;
    ~Decompression() { jpeg_destroy_decompress(&codec); }
};

void readHeader(Decompression& job) {
    jpeg_create_decompress(&job.codec);
    jpeg_mem_src(&job.codec, job.jpeg->data(), job.jpeg->size());
    jpeg_read_header(&job.codec, TRUE);
    // jpeg_read_header puts a default here, so the choice must follow it and precede
    // jpeg_start_decompress.
    job.codec.out_color_space = JCS_RGB;
}

void readPixels(Decompression& job) {
    jpeg_start_decompress(&job.codec);
    const std::size_t stride = static_cast<std::size_t>(job.codec.output_width) * 3;
    while (job.codec.output_scanline < job.codec.output_height) {
        JSAMPROW row = job.facts->rgb.data() + job.codec.output_scanline * stride;
        jpeg_read_scanlines(&job.codec, &row, 1);
    }
    jpeg_finish_decompress(&job.codec);
}

}  // namespace

std::vector<std::uint8_t> plainJpeg(const std::vector<std::uint8_t>& samples, int width, int height,
                                    JpegSamples kind, int quality) {
    auto job = std::make_unique<Compression>();
    trapErrors(job->codec, job->trap);
    job->samples = samples.data();
    job->width = width;
    job->height = height;
    job->kind = kind;
    job->quality = quality;
    guarded(job->trap, *job, compress);
    return std::vector<std::uint8_t>(job->buffer, job->buffer + job->size);
}

JpegFacts readJpegPlainly(const std::vector<std::uint8_t>& jpeg) {
    JpegFacts facts;
    auto job = std::make_unique<Decompression>();
    trapErrors(job->codec, job->trap);
    job->jpeg = &jpeg;
    job->facts = &facts;
    // Decoding is split in two so that the vectors grow between the guarded calls, where no
    // longjmp can skip them. comp_info has to be read before jpeg_finish_decompress releases it.
    guarded(job->trap, *job, readHeader);
    const jpeg_decompress_struct& codec = job->codec;
    facts.width = static_cast<int>(codec.image_width);
    facts.height = static_cast<int>(codec.image_height);
    facts.components = codec.num_components;
    facts.jfif = codec.saw_JFIF_marker != 0;
    facts.progressive = codec.progressive_mode != 0;
    for (int c = 0; c < codec.num_components; ++c) {
        facts.sampling.emplace_back(codec.comp_info[c].h_samp_factor,
                                    codec.comp_info[c].v_samp_factor);
    }
    facts.rgb.resize(static_cast<std::size_t>(facts.width) * facts.height * 3);
    guarded(job->trap, *job, readPixels);
    return facts;
}

}  // namespace pyrelume::fixtures

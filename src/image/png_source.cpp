#include "image/png_source.h"

#include <png.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <new>
#include <numeric>
#include <optional>
#include <vector>

#include "image/errors.h"
#include "png_inflate.h"
#include "source_file.h"

namespace pyrelume {
namespace {

// What one decode shares with libpng's callbacks and the guarded steps below. Plain data
// only: a libpng error leaves a step by longjmp, which would skip any destructor.
struct PngJob {
    std::FILE* file = nullptr;
    char error[256] = {};
    char warning[256] = {};
    png_uint_32 width = 0, height = 0;
    int colorType = 0, bitDepth = 0, interlace = 0;
    png_fixed_point gama = 0;
    // Set up between the steps, once the header has been checked; one of the two outputs.
    Bitmap32* out = nullptr;
    Image16* out16 = nullptr;
    png_bytep row = nullptr;
    const std::uint8_t* table = nullptr;
    std::size_t pixelBytes = 0, sampleBytes = 0;
    std::size_t alphaAt = 0;  // where a kept alpha sample starts; 0 when none is kept
};

PngJob& jobOf(png_structp png) {
    return *static_cast<PngJob*>(png_get_error_ptr(png));
}

void onError(png_structp png, png_const_charp message) {
    std::snprintf(jobOf(png).error, sizeof jobOf(png).error, "%s", message);
    png_longjmp(png, 1);
}

// Warnings must not reach the terminal. The last one is kept because libpng explains some
// errors only in the warning before them ("Invalid bit depth in IHDR", then "Invalid IHDR
// data").
void onWarning(png_structp png, png_const_charp message) {
    std::snprintf(jobOf(png).warning, sizeof jobOf(png).warning, "%s", message);
}

// libpng's own reader reports a short file as "Read Error"; say what it means.
void readData(png_structp png, png_bytep data, png_size_t length) {
    if (std::fread(data, 1, length, jobOf(png).file) != length) {
        png_error(png, "file is truncated");
    }
}

using PngStep = void (*)(png_structp, png_infop, PngJob&);

// libpng reports errors by longjmp to the last setjmp. This frame is the only one that
// calls setjmp, and the steps it runs keep nothing with a destructor on their stack, so
// the jump skips no clean-up. Returns false when libpng failed; the reason is in job.error.
bool runGuarded(png_structp png, png_infop info, PngJob& job, PngStep step) {
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    step(png, info, job);
    return true;
}

void readHeader(png_structp png, png_infop info, PngJob& job) {
    png_read_info(png, info);
    png_get_IHDR(png, info, &job.width, &job.height, &job.bitDepth, &job.colorType, &job.interlace,
                 nullptr, nullptr);
    if (!png_get_gAMA_fixed(png, info, &job.gama)) {
        job.gama = 0;
    }
}

// Only transformations that keep the values: palette indexes become their colours and
// 1-4 bit gray becomes 8 bits. No gamma, no scaling, no byte swap, so a 16-bit sample
// arrives with its most significant byte first.
void prepareRows(png_structp png, png_infop info, PngJob& job) {
    if (job.colorType == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(png);
    }
    if (job.colorType == PNG_COLOR_TYPE_GRAY && job.bitDepth < 8) {
        png_set_expand_gray_1_2_4_to_8(png);
    }
    png_read_update_info(png, info);
}

// Where the rows of one interlace pass go. The passes are placed by hand rather than
// through png_set_interlace_handling, which would need the whole image as raw rows.
struct PassGeometry {
    png_uint_32 cols, rows, x0, y0, xStep, yStep;
};

PassGeometry passGeometry(const PngJob& job, int pass) {
    if (job.interlace != PNG_INTERLACE_ADAM7) {
        return {job.width, job.height, 0, 0, 1, 1};
    }
    // libpng's start macros compute in int.
    return {PNG_PASS_COLS(job.width, pass),
            PNG_PASS_ROWS(job.height, pass),
            static_cast<png_uint_32>(PNG_PASS_START_COL(pass)),
            static_cast<png_uint_32>(PNG_PASS_START_ROW(pass)),
            1u << PNG_PASS_COL_SHIFT(pass),
            1u << PNG_PASS_ROW_SHIFT(pass)};
}

// Full depth: 16-bit samples arrive most significant byte first; 8-bit ones fill 16 bits.
void storeRow16(const PngJob& job, const png_byte* row, const PassGeometry& pass, png_uint_32 y) {
    Image16& image = *job.out16;
    const std::size_t channels = static_cast<std::size_t>(image.channels());
    std::uint16_t* out = image.row(static_cast<int>(y));
    const png_byte* in = row;
    for (png_uint_32 i = 0; i < pass.cols; ++i, in += job.pixelBytes) {
        std::uint16_t* target = out + (pass.x0 + i * pass.xStep) * channels;
        for (std::size_t c = 0; c < channels; ++c) {
            const png_byte* sample = in + c * job.sampleBytes;
            target[c] = static_cast<std::uint16_t>(
                job.sampleBytes == 2 ? (sample[0] << 8) | sample[1] : sample[0] * 257);
        }
    }
}

void storeRow(const PngJob& job, const png_byte* row, const PassGeometry& pass, png_uint_32 y) {
    if (job.out16 != nullptr) {
        storeRow16(job, row, pass, y);
        return;
    }
    if (job.out->isGray()) {
        std::uint8_t* out = job.out->grayRow(static_cast<int>(y));
        const png_byte* in = row;
        for (png_uint_32 i = 0; i < pass.cols; ++i, in += job.pixelBytes) {
            out[pass.x0 + i * pass.xStep] = job.table[in[0]];
        }
        return;
    }
    Color32* out = job.out->row(static_cast<int>(y));
    const bool colour = (job.colorType & PNG_COLOR_MASK_COLOR) != 0;
    const std::size_t green = colour ? job.sampleBytes : 0;
    const std::size_t blue = colour ? 2 * job.sampleBytes : 0;
    const png_byte* in = row;
    for (png_uint_32 i = 0; i < pass.cols; ++i, in += job.pixelBytes) {
        const std::uint8_t alpha = job.alphaAt != 0 ? in[job.alphaAt] : 255;
        out[pass.x0 + i * pass.xStep] =
            color32(alpha, job.table[in[0]], job.table[in[green]], job.table[in[blue]]);
    }
}

void readRows(png_structp png, png_infop, PngJob& job) {
    const int passes = job.interlace == PNG_INTERLACE_ADAM7 ? PNG_INTERLACE_ADAM7_PASSES : 1;
    for (int p = 0; p < passes; ++p) {
        const PassGeometry pass = passGeometry(job, p);
        if (pass.cols == 0) {
            continue;  // libpng skips empty passes too
        }
        for (png_uint_32 r = 0; r < pass.rows; ++r) {
            png_read_row(png, job.row, nullptr);
            storeRow(job, job.row, pass, pass.y0 + r * pass.yStep);
        }
    }
}

// Non-interlaced rows of whole-byte samples need none of libpng's transformations, so they
// can be read past it (see png_inflate.h). False when they are libpng's to read.
bool readInflatedRows(const PngJob& job, std::uint64_t fileSize) {
    if (job.interlace != PNG_INTERLACE_NONE || job.colorType == PNG_COLOR_TYPE_PALETTE ||
        job.bitDepth < 8) {
        return false;
    }
    const std::size_t rowBytes = std::size_t{job.width} * job.pixelBytes;
    std::optional<InflatedPngRows> rows =
        InflatedPngRows::read(job.file, fileSize, {job.height, rowBytes, job.pixelBytes});
    if (!rows) {
        return false;
    }
    const PassGeometry wholeImage = passGeometry(job, 0);
    rows->unfilterOnEveryCore(
        [&](std::uint32_t y, const std::uint8_t* row) { storeRow(job, row, wholeImage, y); });
    return true;
}

class PngReader {
public:
    explicit PngReader(PngJob& job) {
        png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, onError, onWarning);
        info_ = png_ != nullptr ? png_create_info_struct(png_) : nullptr;
        if (info_ == nullptr) {
            png_destroy_read_struct(&png_, nullptr, nullptr);
            throw std::bad_alloc();
        }
    }
    ~PngReader() { png_destroy_read_struct(&png_, &info_, nullptr); }
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;

    void run(PngJob& job, PngStep step) {
        if (!runGuarded(png_, info_, job, step)) {
            std::string reason = std::string("cannot decode PNG: ") + job.error;
            if (job.warning[0] != '\0') {
                reason += std::string(" (") + job.warning + ")";
            }
            throw DecodeError(reason);
        }
    }
    png_structp png() const { return png_; }
    png_infop info() const { return info_; }

private:
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
};

}  // namespace

std::array<std::uint8_t, 256> pngGammaTable(std::uint32_t gama) {
    std::array<std::uint8_t, 256> table;
    std::iota(table.begin(), table.end(), 0);
    if (gama == 0) {
        return table;
    }
    const long double exponent = 1.0L / (2.2L * gama / 100000.0L);
    for (int i = 0; i < 256; ++i) {
        const long double level = std::pow(static_cast<long double>(i) / 255.0L, exponent);
        table[i] = static_cast<std::uint8_t>(std::nearbyint(255.0L * level));
    }
    return table;
}

namespace {

// Opens the file, reads its header into a job and hands the reader and the job to `use`.
template <typename Use>
auto withPngHeader(const std::string& path, Use&& use) {
    std::uint8_t signature[8] = {};
    const FileHandle file = openSourceFile(path, signature, "not a PNG file");
    if (png_sig_cmp(signature, 0, sizeof signature) != 0) {
        throw DecodeError("not a PNG file");
    }
    PngJob job;
    job.file = file.get();
    PngReader reader(job);
    png_set_read_fn(reader.png(), nullptr, readData);
    png_set_sig_bytes(reader.png(), sizeof signature);
    // libpng's own limits would refuse some sizes with a vague "Invalid IHDR data"; lift
    // them so that checkImageSize refuses every oversized header, before libpng or we
    // allocate anything for its rows.
    png_set_user_limits(reader.png(), PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    reader.run(job, readHeader);
    return use(reader, job);
}

// Reads the header, checks the size, lets `prepare` allocate the output and fill in the
// job's output fields, then decodes every row into it.
template <typename Prepare>
void decodePngRows(const std::string& path, Prepare&& prepare) {
    withPngHeader(path, [&](PngReader& reader, PngJob& job) {
        checkImageSize(job.width, job.height);
        // Every row is a filter byte and its samples, all deflated into a file of this size.
        const std::uint64_t rowBytes =
            (std::uint64_t{job.width} * png_get_channels(reader.png(), reader.info()) *
                 static_cast<std::uint64_t>(job.bitDepth) +
             7) /
                8 +
            1;
        const std::uint64_t fileSize = fileSizeOf(job.file);
        checkDataCanFill(rowBytes * job.height, fileSize, kDeflateMaxExpansion);

        reader.run(job, prepareRows);
        std::vector<png_byte> row(png_get_rowbytes(reader.png(), reader.info()));
        job.row = row.data();
        job.sampleBytes = png_get_bit_depth(reader.png(), reader.info()) / 8;
        job.pixelBytes = png_get_channels(reader.png(), reader.info()) * job.sampleBytes;
        prepare(job);
        if (!readInflatedRows(job, fileSize)) {
            reader.run(job, readRows);
        }
    });
}

bool isColour(const PngJob& job) {
    return (job.colorType & PNG_COLOR_MASK_COLOR) != 0;
}

}  // namespace

Bitmap32 decodePng(const std::string& path, PngGrayGamma grayGamma, PngAlpha alpha) {
    Bitmap32 image;
    std::array<std::uint8_t, 256> table;
    decodePngRows(path, [&](PngJob& job) {
        table = pngGammaTable(!isColour(job) && grayGamma == PngGrayGamma::Skip
                                  ? 0
                                  : static_cast<std::uint32_t>(job.gama));
        job.out = &image;
        job.table = table.data();
        if (alpha == PngAlpha::Keep && (job.colorType & PNG_COLOR_MASK_ALPHA) != 0) {
            job.alphaAt = job.pixelBytes - job.sampleBytes;
        }
        const int width = static_cast<int>(job.width), height = static_cast<int>(job.height);
        // Opaque gray is kept one byte a pixel; the passes write every one of them.
        if (!isColour(job) && job.alphaAt == 0) {
            image = Bitmap32::gray(width, height, alphaOf(kOpaqueBlack));
        } else {
            image.setSize(width, height, kOpaqueBlack);
        }
    });
    return image;
}

std::uint32_t pngGama(const std::string& path) {
    return withPngHeader(
        path, [](PngReader&, PngJob& job) { return static_cast<std::uint32_t>(job.gama); });
}

Image16 decodePng16(const std::string& path) {
    Image16 image;
    decodePngRows(path, [&](PngJob& job) {
        image = Image16(static_cast<int>(job.width), static_cast<int>(job.height),
                        isColour(job) ? 3 : 1);
        image.setSourceBits(job.sampleBytes == 2 ? 16 : 8);
        job.out16 = &image;
    });
    return image;
}

}  // namespace pyrelume

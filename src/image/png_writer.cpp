#include "image/png_writer.h"

#include <zlib.h>

#include <array>
#include <new>
#include <span>
#include <stdexcept>
#include <string>

namespace pyrelume {
namespace {

// Results are saved after every command, so speed matters more than the last percent of
// size. Measured on synthetic disks with camera-like noise of a few levels, the SUB and UP
// filters made files larger, not smaller (the noise defeats prediction), while costing a
// pass over every byte; so every row is stored unfiltered (filter type NONE). zlib level 2
// is as small as level 1 on such data and a third to a quarter of the default level's time.
constexpr int kDeflateLevel = 2;
constexpr std::uint8_t kFilterNone = 0;
constexpr std::size_t kIdatSize = 1 << 16;

void appendBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

void appendChunk(std::vector<std::uint8_t>& out, const char (&type)[5],
                 std::span<const std::uint8_t> data) {
    appendBigEndian(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const std::uint32_t crc = crc32(0, out.data() + typeAt, static_cast<uInt>(out.size() - typeAt));
    appendBigEndian(out, crc);
}

// Deflates the filtered rows into IDAT chunks of kIdatSize bytes (the last one shorter).
class IdatWriter {
public:
    explicit IdatWriter(std::vector<std::uint8_t>& png) : png_(png), buffer_(kIdatSize) {
        if (deflateInit(&stream_, kDeflateLevel) != Z_OK) {
            throw std::bad_alloc();
        }
        resetOutput();
    }
    ~IdatWriter() { deflateEnd(&stream_); }
    IdatWriter(const IdatWriter&) = delete;
    IdatWriter& operator=(const IdatWriter&) = delete;

    void write(std::span<const std::uint8_t> data) { deflateAll(data, Z_NO_FLUSH); }
    void finish() {
        deflateAll({}, Z_FINISH);
        emit();
    }

private:
    void deflateAll(std::span<const std::uint8_t> data, int flush) {
        stream_.next_in = const_cast<Bytef*>(data.data());
        stream_.avail_in = static_cast<uInt>(data.size());
        for (;;) {
            const int result = deflate(&stream_, flush);
            if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) {
                throw std::runtime_error("deflate failed with code " + std::to_string(result));
            }
            const bool full = stream_.avail_out == 0;
            if (full) {
                emit();
            }
            if (result == Z_STREAM_END || (flush == Z_NO_FLUSH && stream_.avail_in == 0 && !full)) {
                return;
            }
        }
    }
    void emit() {
        const std::size_t used = buffer_.size() - stream_.avail_out;
        if (used > 0) {
            appendChunk(png_, "IDAT", {buffer_.data(), used});
        }
        resetOutput();
    }
    void resetOutput() {
        stream_.next_out = buffer_.data();
        stream_.avail_out = static_cast<uInt>(buffer_.size());
    }

    std::vector<std::uint8_t>& png_;
    std::vector<std::uint8_t> buffer_;
    z_stream stream_{};
};

}  // namespace

std::vector<std::uint8_t> encodePng(const Bitmap32& image, PngChannels channels) {
    if (image.empty()) {
        throw std::invalid_argument("an empty image cannot be encoded as PNG");
    }
    const bool alpha = channels == PngChannels::Rgba;
    const std::size_t rowBytes = static_cast<std::size_t>(image.width()) * (alpha ? 4 : 3);

    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    appendBigEndian(header, static_cast<std::uint32_t>(image.width()));
    appendBigEndian(header, static_cast<std::uint32_t>(image.height()));
    // 8 bits per sample, colour type, deflate, adaptive filtering, no interlace.
    header.insert(header.end(), {8, static_cast<std::uint8_t>(alpha ? 6 : 2), 0, 0, 0});
    appendChunk(png, "IHDR", header);

    IdatWriter idat(png);
    std::vector<std::uint8_t> row(1 + rowBytes);
    row[0] = kFilterNone;
    for (int y = 0; y < image.height(); ++y) {
        const Color32* pixels = image.row(y);
        std::uint8_t* out = row.data() + 1;
        for (int x = 0; x < image.width(); ++x) {
            *out++ = redOf(pixels[x]);
            *out++ = greenOf(pixels[x]);
            *out++ = blueOf(pixels[x]);
            if (alpha) {
                *out++ = alphaOf(pixels[x]);
            }
        }
        idat.write(row);
    }
    idat.finish();
    appendChunk(png, "IEND", {});
    return png;
}

}  // namespace pyrelume

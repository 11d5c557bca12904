#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "image/picture_memory.h"

struct libdeflate_compressor;
struct libdeflate_decompressor;

namespace pyrelume {

// Whole zlib streams (the deflate of PNG's IDAT and of TIFF's deflate strips) through
// libdeflate, which compresses and inflates a buffer held in memory several times faster
// than zlib's streaming interface. Each object serves one thread at a time.

// The libdeflate level for filtered rows of samples of this kind (see zlib_stream.cpp).
int deflateLevelFor(int channels, int bitsPerSample);
// The level of 8-bit PNG files, which the window saves after every command: the level
// deflateLevelFor picks for 8-bit samples would take three times as long.
inline constexpr int kQuickDeflateLevel = 2;

class ZlibCompressor {
public:
    // Throws std::bad_alloc.
    explicit ZlibCompressor(int level);

    // The most bytes compress() can write for `size` bytes of input.
    std::size_t bound(std::size_t size) const;

    // Compresses `in` into one zlib stream at the start of `out`, which holds at least
    // bound(in.size()) bytes. Returns the length of the stream.
    std::size_t compress(std::span<const std::uint8_t> in, std::span<std::uint8_t> out);

private:
    struct Free {
        void operator()(libdeflate_compressor* compressor) const;
    };
    std::unique_ptr<libdeflate_compressor, Free> compressor_;
};

// One zlib stream, in the first `length` bytes.
struct ZlibStream {
    PictureArray<std::uint8_t> bytes;
    std::size_t length = 0;
};

// `in` as one zlib stream at `level`, deflated on every core: large inputs are cut into one
// piece a core, each deflated on its own and joined on a byte boundary, as zlib's full flush
// joins them. Throws std::bad_alloc.
ZlibStream deflateOnEveryCore(std::span<const std::uint8_t> in, int level);

class ZlibInflater {
public:
    // Throws std::bad_alloc.
    ZlibInflater();

    // Inflates the zlib stream at the start of `in` into `out`. False, with `out` undefined,
    // unless the stream is intact (its checksum too) and fills `out` exactly.
    bool inflateExactly(std::span<const std::uint8_t> in, std::span<std::uint8_t> out);

private:
    struct Free {
        void operator()(libdeflate_decompressor* decompressor) const;
    };
    std::unique_ptr<libdeflate_decompressor, Free> decompressor_;
};

}  // namespace pyrelume

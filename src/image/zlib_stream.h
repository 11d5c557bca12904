#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

struct libdeflate_compressor;
struct libdeflate_decompressor;

namespace pyrelume {

// Whole zlib streams (the deflate of PNG's IDAT and of TIFF's deflate strips) through
// libdeflate, which compresses and inflates a buffer held in memory several times faster
// than zlib's streaming interface. Each object serves one thread at a time.

// The libdeflate level for filtered rows of samples of this kind (see zlib_stream.cpp).
int deflateLevelFor(int channels, int bitsPerSample);
// The level of 8-bit PNG files (the window saves one after every command), deflated whole on
// one core, where the level deflateLevelFor picks for 8 bits would take three times as long.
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

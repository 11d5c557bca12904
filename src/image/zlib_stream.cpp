#include "zlib_stream.h"

#include <libdeflate.h>

#include <new>

namespace pyrelume {
namespace {

// Results are saved after every command, so speed matters more than the last percent of
// size; the yardstick is zlib at level 6 over the same filtered rows. On the 16-bit results
// of a seamless composite of a synthetic sun (2048 and 4096 square, the gray composite and
// its RGB colouring), level 2 comes within 1.5% of that size (the gray one within 0.1%) in
// a seventh of zlib's time. Level 1 is a third faster still but lost 3 to 5% on the RGB
// colouring; levels 3 and 4 saved under 1% more for 25 to 35% more time.
constexpr int kLevel = 2;

}  // namespace

void ZlibCompressor::Free::operator()(libdeflate_compressor* compressor) const {
    libdeflate_free_compressor(compressor);
}

ZlibCompressor::ZlibCompressor() : compressor_(libdeflate_alloc_compressor(kLevel)) {
    if (!compressor_) {
        throw std::bad_alloc();
    }
}

std::size_t ZlibCompressor::bound(std::size_t size) const {
    return libdeflate_zlib_compress_bound(compressor_.get(), size);
}

std::size_t ZlibCompressor::compress(std::span<const std::uint8_t> in,
                                     std::span<std::uint8_t> out) {
    // Never 0 here: `out` holds the bound, which always suffices.
    return libdeflate_zlib_compress(compressor_.get(), in.data(), in.size(), out.data(),
                                    out.size());
}

void ZlibInflater::Free::operator()(libdeflate_decompressor* decompressor) const {
    libdeflate_free_decompressor(decompressor);
}

ZlibInflater::ZlibInflater() : decompressor_(libdeflate_alloc_decompressor()) {
    if (!decompressor_) {
        throw std::bad_alloc();
    }
}

bool ZlibInflater::inflateExactly(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
    return libdeflate_zlib_decompress(decompressor_.get(), in.data(), in.size(), out.data(),
                                      out.size(), nullptr) == LIBDEFLATE_SUCCESS;
}

}  // namespace pyrelume

#include "zlib_stream.h"

#include <libdeflate.h>

#include <new>

namespace pyrelume {

// Results are saved after every command, so speed matters more than the last percent of
// size; the yardstick is zlib at level 6 over the same filtered rows, which a result may
// exceed by 3% at most. Measured on the results of a seamless composite of a synthetic sun
// (4096 square: the gray composite, its RGB colouring and the 8-bit source view):
// - 16-bit gray: level 1 came 3.3% under zlib's size, level 2 at it, in about the same time
//   (a sixth of zlib's).
// - 16-bit RGB: level 2 came within 1.5%, level 1 3 to 6% over, levels 3 and 4 saved under 1%
//   more for 25 to 35% more time.
// - 8-bit: level 2 lost 8.7% (the long runs of a saturated disk and a flat sky want the
//   lazier matching of higher levels), level 4 4%, level 5 3.2%, level 6 1.1% in 40% of
//   zlib's time; these are the smallest pictures of a run, their strips deflated on every core.
int deflateLevelFor(int channels, int bitsPerSample) {
    if (bitsPerSample <= 8) {
        return 6;
    }
    return channels == 1 ? 1 : 2;
}

void ZlibCompressor::Free::operator()(libdeflate_compressor* compressor) const {
    libdeflate_free_compressor(compressor);
}

ZlibCompressor::ZlibCompressor(int level) : compressor_(libdeflate_alloc_compressor(level)) {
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

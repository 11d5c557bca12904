#include "zlib_stream.h"

#include <libdeflate.h>

#include <new>

namespace pyrelume {
namespace {

// LEVEL_RATIONALE
constexpr int kLevel = 6;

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

#include "zlib_stream.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <new>
#include <stdexcept>
#include <vector>

#include "image/every_core.h"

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

namespace {

// Each piece starts matching afresh with an empty window; at this length that costs no
// measurable size.
constexpr std::size_t kMinPieceBytes = std::size_t{4} << 20;

// Bits of a raw deflate stream, counted from the low bit of its first byte.
struct LastBlock {
    std::uint64_t headerAt = 0;  // where the final block's header, its BFINAL bit first, starts
    std::uint64_t endAt = 0;     // just past its end-of-block code
};

// zlib's inflate, asked to stop at every block boundary, tells where each block ends (the
// way zlib's own examples join streams); libdeflate tells nothing of its blocks.
LastBlock findLastBlock(std::span<const std::uint8_t> stream) {
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) {
        throw std::bad_alloc();
    }
    std::vector<std::uint8_t> discarded(std::size_t{1} << 16);
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    LastBlock last;
    for (;;) {
        z.next_out = discarded.data();
        z.avail_out = static_cast<uInt>(discarded.size());
        const int status = inflate(&z, Z_BLOCK);
        const bool atBoundary = (z.data_type & 128) != 0;
        const bool stalled = !atBoundary && z.avail_in == 0 && z.avail_out != 0;
        if (status != Z_OK || stalled) {
            inflateEnd(&z);
            throw std::logic_error("a deflated piece cannot be read back");
        }
        if (atBoundary) {
            const std::uint64_t at =
                static_cast<std::uint64_t>(z.next_in - stream.data()) * 8 - (z.data_type & 7);
            if ((z.data_type & 64) != 0) {
                last.endAt = at;
                break;
            }
            last.headerAt = at;
        }
    }
    inflateEnd(&z);
    return last;
}

// A piece of the stream: raw deflate, once joined no longer final.
struct Piece {
    PictureArray<std::uint8_t> bytes;
    std::size_t length = 0;
    std::uint32_t adler = 1;

    std::span<std::uint8_t> all() { return {bytes.get(), length}; }
};

// An empty stored block's bytes beyond the last of the block before it, at most.
constexpr std::size_t kJoinBytes = 1 + 4;

// A final piece made one that the next continues: its last block no longer final, and after
// it an empty stored block, which brings the stream to a byte boundary. The piece has room
// for kJoinBytes more.
void continuePiece(Piece& piece) {
    const LastBlock last = findLastBlock(piece.all());
    std::uint8_t* const bytes = piece.bytes.get();
    bytes[last.headerAt / 8] &= static_cast<std::uint8_t>(~(1u << (last.headerAt % 8)));
    // The stored block's three header bits (not final, stored) are zero, as is its padding.
    const auto endByte = static_cast<std::size_t>(last.endAt / 8);
    bytes[endByte] &= static_cast<std::uint8_t>((1u << (last.endAt % 8)) - 1);
    std::size_t at = endByte + 1;
    if (last.endAt % 8 > 5) {
        bytes[at++] = 0;  // the header did not fit in the block's last byte
    }
    for (const std::uint8_t byte : {0x00, 0x00, 0xFF, 0xFF}) {  // length 0, and its complement
        bytes[at++] = byte;
    }
    piece.length = at;
}

// The two bytes that open a zlib stream: deflate with a 32 KiB window, and the level's class.
std::array<std::uint8_t, 2> zlibHeader(int level) {
    const unsigned levelClass = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    const unsigned method = 0x78;
    unsigned flags = levelClass << 6;
    flags += 31 - (method * 256 + flags) % 31;
    return {static_cast<std::uint8_t>(method), static_cast<std::uint8_t>(flags)};
}

}  // namespace

ZlibStream deflateOnEveryCore(std::span<const std::uint8_t> in, int level) {
    const std::size_t pieceCount = threadsFor(in.size() / kMinPieceBytes);
    if (pieceCount == 1) {
        ZlibCompressor compressor(level);
        const std::size_t bound = compressor.bound(in.size());
        ZlibStream stream{makePictureArray<std::uint8_t>(bound), 0};
        stream.length = compressor.compress(in, {stream.bytes.get(), bound});
        return stream;
    }
    std::vector<Piece> pieces(pieceCount);
    const std::size_t pieceSize = in.size() / pieceCount;
    const auto pieceOf = [&](std::size_t p) {
        const std::size_t from = p * pieceSize;
        return in.subspan(from, p + 1 == pieceCount ? in.size() - from : pieceSize);
    };
    std::atomic<std::size_t> next = 0;
    runOnEveryCore(pieceCount, [&] {
        const std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)>
            compressor(libdeflate_alloc_compressor(level), libdeflate_free_compressor);
        if (!compressor) {
            throw std::bad_alloc();
        }
        for (std::size_t p; (p = next++) < pieceCount;) {
            const std::span<const std::uint8_t> data = pieceOf(p);
            Piece& piece = pieces[p];
            const std::size_t bound =
                libdeflate_deflate_compress_bound(compressor.get(), data.size()) + kJoinBytes;
            piece.bytes = makePictureArray<std::uint8_t>(bound);
            piece.length = libdeflate_deflate_compress(compressor.get(), data.data(), data.size(),
                                                       piece.bytes.get(), bound);
            if (p + 1 < pieceCount) {
                continuePiece(piece);
            }
            piece.adler = libdeflate_adler32(1, data.data(), data.size());
        }
    });

    std::size_t length = 2 + 4;
    for (const Piece& piece : pieces) {
        length += piece.length;
    }
    ZlibStream stream{makePictureArray<std::uint8_t>(length), length};
    std::uint8_t* out = stream.bytes.get();
    const auto header = zlibHeader(level);
    out = std::copy(header.begin(), header.end(), out);
    uLong adler = adler32(0, nullptr, 0);
    for (std::size_t p = 0; p < pieceCount; ++p) {
        out = std::copy_n(pieces[p].bytes.get(), pieces[p].length, out);
        adler = adler32_combine(adler, pieces[p].adler, static_cast<z_off_t>(pieceOf(p).size()));
    }
    for (int shift = 24; shift >= 0; shift -= 8) {
        *out++ = static_cast<std::uint8_t>(adler >> shift);
    }
    return stream;
}

}  // namespace pyrelume

/*
 * Judges whether a video is complete by arithmetic on its size: the header's fields predict the
 * file's length, which must match to the byte, with time stamps or without. A file that cannot be
 * read counts as incomplete.
 */
#include "watch/ser_size.h"

#include <array>
#include <cstdint>
#include <fstream>

namespace pyrelume {
namespace {

constexpr std::uintmax_t kHeaderBytes = 178;
constexpr std::uintmax_t kStampBytes = 8;

std::uint32_t littleEndian32(const std::array<unsigned char, kHeaderBytes>& header,
                             std::size_t at) {
    return static_cast<std::uint32_t>(header[at]) |
           static_cast<std::uint32_t>(header[at + 1]) << 8 |
           static_cast<std::uint32_t>(header[at + 2]) << 16 |
           static_cast<std::uint32_t>(header[at + 3]) << 24;
}

}  // namespace

bool serHoldsItsFrames(const std::filesystem::path& video) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(video, error);
    std::array<unsigned char, kHeaderBytes> header{};
    std::ifstream in(video, std::ios::binary);
    if (error || !in.read(reinterpret_cast<char*>(header.data()), kHeaderBytes)) {
        return false;
    }
    // Colour ids 100 and 101 are RGB and BGR, three planes; every other id one.
    const std::uint32_t colour = littleEndian32(header, 18);
    const std::uintmax_t planes = colour == 100 || colour == 101 ? 3 : 1;
    const std::uintmax_t width = littleEndian32(header, 26);
    const std::uintmax_t height = littleEndian32(header, 30);
    const std::uintmax_t depth = littleEndian32(header, 34);
    const std::uintmax_t frames = littleEndian32(header, 38);
    // A count of zero has to be refused here: the sum below would come to 178, and a bare header
    // would pass as a whole video.
    if (frames == 0 || width == 0 || height == 0 || depth == 0 || depth > 16) {
        return false;
    }
    // Samples deeper than 8 bits take two bytes. Ten one-plane frames of 640x480 at 8 bits give
    // 178 + 10 * 307200 = 3072178, or 3072258 with stamps.
    const std::uintmax_t frameBytes = width * height * planes * (depth > 8 ? 2 : 1);
    const std::uintmax_t withoutStamps = kHeaderBytes + frames * frameBytes;
    return size == withoutStamps || size == withoutStamps + frames * kStampBytes;
}

}  // namespace pyrelume

/*
 * Turns a bitmap into a complete BMP file in memory. Header fields are appended in file order, so
 * their sequence and widths fix the offsets; the buffer then grows to its final size and the
 * pixels are written in place.
 */
#include "image/bmp_writer.h"

#include <stdexcept>

namespace pyrelume {
namespace {

constexpr std::uint32_t kHeadersSize = 14 + 108;
constexpr std::uint32_t kBitFields = 3;
constexpr std::uint32_t kSrgb = 0x73524742;  // 'sRGB'

// Lowest byte first on any host: 122 in 4 bytes becomes 7A 00 00 00.
void appendLittleEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

}  // namespace

std::vector<std::uint8_t> encodeBmp(const Bitmap32& image) {
    if (image.empty()) {
        throw std::invalid_argument("an empty image cannot be encoded as BMP");
    }
    // checkImageSize keeps 4 x width x height well inside 32 bits.
    const auto pixelBytes = static_cast<std::uint32_t>(4 * image.pixelCount());
    std::vector<std::uint8_t> bmp{'B', 'M'};
    bmp.reserve(kHeadersSize + pixelBytes);
    const auto put = [&bmp](std::uint32_t value, int bytes = 4) {
        appendLittleEndian(bmp, value, bytes);
    };
    put(kHeadersSize + pixelBytes);
    put(0);  // two reserved words
    put(kHeadersSize);
    put(108);
    put(static_cast<std::uint32_t>(image.width()));
    put(static_cast<std::uint32_t>(image.height()));
    put(1, 2);   // planes
    put(32, 2);  // bits per pixel
    put(kBitFields);
    put(pixelBytes);
    for (int i = 0; i < 4; ++i) {
        put(0);  // resolutions and colour counts
    }
    // Red, green, blue, alpha: the masks must agree with the pixel loop, which stores blue first,
    // in the low byte.
    for (const std::uint32_t mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u}) {
        put(mask);
    }
    put(kSrgb);
    // The fields so far take 74 bytes, so 48 zeros complete the 122 of headers.
    bmp.resize(kHeadersSize + pixelBytes);  // end points and gammas stay 0

    std::uint8_t* out = bmp.data() + kHeadersSize;
    // A positive height in the header means the bottom row comes first; 4-byte pixels need no row
    // padding.
    for (int y = image.height() - 1; y >= 0; --y) {
        const Color32* row = image.row(y);
        for (int x = 0; x < image.width(); ++x, out += 4) {
            out[0] = blueOf(row[x]);
            out[1] = greenOf(row[x]);
            out[2] = redOf(row[x]);
            out[3] = alphaOf(row[x]);
        }
    }
    return bmp;
}

}  // namespace pyrelume

#include "colour_files.h"

#include <fstream>
#include <stdexcept>

namespace pyrelume::fixtures {

namespace {

void put16(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
    bytes.push_back(static_cast<std::uint8_t>(value));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put32(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
    put16(bytes, value & 0xFFFF);
    put16(bytes, value >> 16);
}

}  // namespace

std::vector<std::uint8_t> bmp24(const Bitmap32& image) {
    const std::uint32_t rowBytes = (3 * static_cast<std::uint32_t>(image.width()) + 3) & ~3u;
    const std::uint32_t pixelBytes = rowBytes * static_cast<std::uint32_t>(image.height());
    std::vector<std::uint8_t> bytes{'B', 'M'};
    put32(bytes, 54 + pixelBytes);
    put32(bytes, 0);
    put32(bytes, 54);
    put32(bytes, 40);
    put32(bytes, static_cast<std::uint32_t>(image.width()));
    put32(bytes, static_cast<std::uint32_t>(image.height()));
    put16(bytes, 1);   // planes
    put16(bytes, 24);  // bits per pixel
    put32(bytes, 0);   // no compression
    put32(bytes, pixelBytes);
    put32(bytes, 2835);  // 72 dpi both ways
    put32(bytes, 2835);
    put32(bytes, 0);
    put32(bytes, 0);
    for (int y = image.height() - 1; y >= 0; --y) {
        for (int x = 0; x < image.width(); ++x) {
            const Color32 p = image.pixel(x, y);
            bytes.insert(bytes.end(), {blueOf(p), greenOf(p), redOf(p)});
        }
        bytes.resize(bytes.size() + rowBytes - 3 * static_cast<std::uint32_t>(image.width()));
    }
    return bytes;
}

void writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    if (!file) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

}  // namespace pyrelume::fixtures

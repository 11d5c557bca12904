/*
 * Builds BMP files in memory from a plain list of fields. The info header is assembled first in
 * its own buffer, because the file header ahead of it needs its final size to place the pixels. No
 * field is checked against another, so contradictory headers come out just as described.
 */
#include "bmp_fixture.h"

#include <algorithm>

namespace pyrelume::fixtures {
namespace {

void put(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes = 4) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

}  // namespace

std::vector<std::uint8_t> bmpBytes(const BmpFixture& bmp) {
    std::vector<std::uint8_t> info;
    put(info, bmp.headerSize);
    if (bmp.headerSize == 12) {
        put(info, static_cast<std::uint32_t>(bmp.width), 2);
        put(info, static_cast<std::uint32_t>(bmp.height), 2);
        put(info, 1, 2);
        put(info, bmp.bitCount, 2);
    } else {
        put(info, static_cast<std::uint32_t>(bmp.width));
        put(info, static_cast<std::uint32_t>(bmp.height));
        put(info, 1, 2);
        put(info, bmp.bitCount, 2);
        put(info, bmp.compression);
        put(info, static_cast<std::uint32_t>(bmp.pixels.size()));
        put(info, 2835);  // 72 dots per inch, both ways
        put(info, 2835);
        put(info, bmp.coloursUsed);
        put(info, 0);
    }
    // Three masks fit at 52 bytes, (52 - 40) / 4, and four at 56. After a 40-byte header every
    // mask is written, so info grows to 52 bytes with three.
    const std::size_t masksInHeader = bmp.headerSize >= 52 ? (bmp.headerSize - 40) / 4 : 0;
    for (std::size_t i = 0; i < bmp.masks.size() && (bmp.headerSize == 40 || i < masksInHeader);
         ++i) {
        put(info, bmp.masks[i]);
    }
    info.resize(std::max<std::size_t>(info.size(), bmp.headerSize), 0);

    const std::size_t headersEnd = 14 + info.size() + bmp.colourTable.size();
    const std::uint32_t offset = bmp.pixelOffset.value_or(static_cast<std::uint32_t>(headersEnd));
    std::vector<std::uint8_t> file{'B', 'M'};
    put(file, static_cast<std::uint32_t>(headersEnd + bmp.pixels.size()));
    put(file, 0);
    put(file, offset);
    file.insert(file.end(), info.begin(), info.end());
    file.insert(file.end(), bmp.colourTable.begin(), bmp.colourTable.end());
    // An offset past the colour table leaves a gap of zeros; a smaller one changes only the header
    // field, since max keeps what is already written.
    file.resize(std::max<std::size_t>(file.size(), offset), 0);
    file.insert(file.end(), bmp.pixels.begin(), bmp.pixels.end());
    return file;
}

std::vector<std::uint8_t> paddedRows(const std::vector<std::vector<std::uint8_t>>& rows) {
    std::vector<std::uint8_t> out;
    for (const auto& row : rows) {
        out.insert(out.end(), row.begin(), row.end());
        // out is a multiple of four before each row, so rounding the total pads just this row: 9
        // bytes become 12.
        out.resize((out.size() + 3) / 4 * 4, 0);
    }
    return out;
}

}  // namespace pyrelume::fixtures

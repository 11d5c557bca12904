#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace pyrelume::fixtures {

// A BMP file described field by field, so that a test can write any layout, valid or not.
struct BmpFixture {
    std::uint32_t headerSize = 40;
    std::int32_t width = 3;
    std::int32_t height = 2;  // negative for rows stored top down
    std::uint16_t bitCount = 24;
    std::uint32_t compression = 0;
    std::uint32_t coloursUsed = 0;
    // Red, green, blue and alpha; written into headers of 52 bytes or more (as many as fit),
    // or after a 40-byte header as the three colour masks of a bit-field file.
    std::vector<std::uint32_t> masks;
    std::vector<std::uint8_t> colourTable;     // as stored: 3 or 4 bytes an entry
    std::vector<std::uint8_t> pixels;          // as stored, padding included
    std::optional<std::uint32_t> pixelOffset;  // right after the colour table when unset
};

std::vector<std::uint8_t> bmpBytes(const BmpFixture& bmp);

// Rows as a BMP stores them: each padded with zeros to a multiple of four bytes.
std::vector<std::uint8_t> paddedRows(const std::vector<std::vector<std::uint8_t>>& rows);

}  // namespace pyrelume::fixtures

#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>

#include "image/picture_memory.h"

namespace pyrelume {

// The rows of a non-interlaced PNG whose pixels are whole bytes, read without libpng: the IDAT
// chunks gathered from the file, their stream inflated by libdeflate in one go, and the row
// filters undone here. libpng inflates through zlib's streaming interface a row at a time,
// and took most of a 16-bit frame's load.
struct PngRowShape {
    std::uint32_t height = 0;
    std::size_t rowBytes = 0;    // the samples of a row, without its filter byte
    std::size_t pixelBytes = 1;  // the bytes of a pixel, which the filters look back by
};

class InflatedPngRows {
public:
    // The rows of the file's image data, still filtered. None when that data is not exactly
    // what the rows need (a damaged chunk or stream, too much or too little of it, a filter
    // PNG does not know): libpng then reads the file and says what is wrong, as it always has.
    // Reads `file` by its descriptor, so its position for libpng stays where it was.
    // Throws std::bad_alloc.
    static std::optional<InflatedPngRows> read(std::FILE* file, std::uint64_t fileSize,
                                               const PngRowShape& shape);

    // Undoes the row filters and hands each row's samples to `use(y, samples)`, on every core:
    // the rows are cut into pieces at rows whose filter does not look at the row above (None
    // and Sub, both common), each piece undone from its top down on a thread of its own.
    void unfilterOnEveryCore(
        const std::function<void(std::uint32_t y, const std::uint8_t* samples)>& use);

private:
    InflatedPngRows(PictureArray<std::uint8_t> rows, const PngRowShape& shape);

    PictureArray<std::uint8_t> rows_;  // each a filter byte and its samples
    PngRowShape shape_;
};

}  // namespace pyrelume

#include "image/png_writer.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <memory>
#include <span>
#include <stdexcept>
#include <utility>

#include "byte_rows.h"
#include "image/picture_memory.h"
#include "png_palette.h"
#include "zlib_stream.h"

namespace pyrelume {
namespace {

// Every row is filtered SUB and the whole image deflated at once (see zlib_stream.cpp for
// the level). Against libpng's default (adaptive row filters, zlib level 6), on a 4096 x 4096
// synthetic sun as the left image (smooth disk) and as the right one (saturated disk, noisy
// sky), SUB alone came within 2% and 5% of the size. Unfiltered rows lost 16% on the left
// image, and the adaptive choice of a filter per row cost more than it saved. Palette
// indexes carry no order for SUB to exploit, so indexed rows stay unfiltered.
constexpr std::uint8_t kFilterNone = 0;
constexpr std::uint8_t kFilterSub = 1;
constexpr std::size_t kIdatSize = 1 << 16;

void appendBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

void appendChunk(std::vector<std::uint8_t>& out, const char (&type)[5],
                 std::span<const std::uint8_t> data) {
    appendBigEndian(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const std::uint32_t crc = crc32(0, out.data() + typeAt, static_cast<uInt>(out.size() - typeAt));
    appendBigEndian(out, crc);
}

// A tEXt chunk for each fact and one naming the program, told only when there are facts.
void appendFacts(std::vector<std::uint8_t>& png, const ResultFacts& facts, int height) {
    if (facts.empty()) {
        return;
    }
    const auto appendText = [&](const std::string& keyword, const std::string& text) {
        std::vector<std::uint8_t> data(keyword.begin(), keyword.end());
        data.push_back(0);
        data.insert(data.end(), text.begin(), text.end());
        appendChunk(png, "tEXt", data);
    };
    appendText("Software", kWrittenBy);
    for (const FactCard& card : factCards(facts, height)) {
        appendText(card.key, card.text());
    }
}

// Every row of the image, its filter byte then its samples, made at once to be deflated at
// once; its bytes are all written before they are read, so none is cleared first.
class FilteredRows {
public:
    FilteredRows(int height, std::size_t rowBytes)
        : stride_(1 + rowBytes),
          size_(stride_ * static_cast<std::size_t>(height)),
          bytes_(makePictureArray<std::uint8_t>(size_)) {}

    // Row y's filter byte, followed by room for its samples.
    std::uint8_t* row(int y) { return bytes_.get() + stride_ * static_cast<std::size_t>(y); }
    std::span<const std::uint8_t> all() const { return {bytes_.get(), size_}; }

private:
    std::size_t stride_;
    std::size_t size_;
    PictureArray<std::uint8_t> bytes_;
};

// Takes the rows, so that they are freed once deflated, before the file is put together.
ZlibStream deflateRows(FilteredRows rows, int level) {
    return deflateOnEveryCore(rows.all(), level);
}

// The stream in IDAT chunks of kIdatSize bytes (the last one shorter).
void appendIdat(std::vector<std::uint8_t>& png, const ZlibStream& stream) {
    png.reserve(png.size() + stream.length + (stream.length / kIdatSize + 2) * 12);
    for (std::size_t at = 0; at < stream.length; at += kIdatSize) {
        appendChunk(png, "IDAT",
                    {stream.bytes.get() + at, std::min(kIdatSize, stream.length - at)});
    }
}

// Colour type and bit depth of the IHDR chunk.
struct PngLayout {
    std::uint8_t colourType;
    std::uint8_t bitDepth;
};

constexpr std::uint8_t kGray = 0;
constexpr std::uint8_t kIndexed = 3;
constexpr std::uint8_t kGrayAlpha = 4;
constexpr std::uint8_t kRgb = 2;
constexpr std::uint8_t kRgba = 6;

std::size_t rowBytes(int width, PngLayout layout) {
    const int channels = layout.colourType == kRgba        ? 4
                         : layout.colourType == kRgb       ? 3
                         : layout.colourType == kGrayAlpha ? 2
                                                           : 1;
    return (static_cast<std::size_t>(width) * channels * layout.bitDepth + 7) / 8;
}

// The signature and the IHDR chunk.
std::vector<std::uint8_t> startPng(int width, int height, PngLayout layout) {
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    appendBigEndian(header, static_cast<std::uint32_t>(width));
    appendBigEndian(header, static_cast<std::uint32_t>(height));
    // Deflate, adaptive filtering, no interlace.
    header.insert(header.end(), {layout.bitDepth, layout.colourType, 0, 0, 0});
    appendChunk(png, "IHDR", header);
    return png;
}

// Each byte of a less the same byte of b, modulo 256, four bytes at once.
constexpr Color32 subtractBytes(Color32 a, Color32 b) {
    constexpr Color32 kHigh = 0x80808080u;
    return ((a | kHigh) - (b & ~kHigh)) ^ ((a ^ ~b) & kHigh);
}

// The samples of one row under filter SUB: each byte less the same byte of the pixel to its
// left. Gray takes the blue byte, which equals the other two wherever this layout is chosen.
template <std::uint8_t kColourType>
void packFilteredRow(const Color32* pixels, int width, std::uint8_t* out) {
    Color32 left = 0;
    for (int x = 0; x < width; ++x) {
        const Color32 sub = subtractBytes(pixels[x], left);
        left = pixels[x];
        if constexpr (kColourType == kGrayAlpha) {
            *out++ = blueOf(sub);
            *out++ = alphaOf(sub);
        } else {
            *out++ = redOf(sub);
            *out++ = greenOf(sub);
            *out++ = blueOf(sub);
            if constexpr (kColourType == kRgba) {
                *out++ = alphaOf(sub);
            }
        }
    }
}

void packIndexedRow(const Color32* pixels, int width, int depth, const ColourIndex& index,
                    std::uint8_t* out) {
    const int perByte = 8 / depth;
    std::fill(out, out + (width + perByte - 1) / perByte, 0);
    for (int x = 0; x < width; ++x) {
        const int shift = 8 - depth * (x % perByte + 1);
        out[x / perByte] |= static_cast<std::uint8_t>(index.indexOf(pixels[x]) << shift);
    }
}

void packRow(const Color32* pixels, int width, PngLayout layout, const ColourIndex* index,
             std::uint8_t* out) {
    switch (layout.colourType) {
        case kIndexed:
            packIndexedRow(pixels, width, layout.bitDepth, *index, out);
            break;
        case kGrayAlpha:
            packFilteredRow<kGrayAlpha>(pixels, width, out);
            break;
        case kRgb:
            packFilteredRow<kRgb>(pixels, width, out);
            break;
        default:
            packFilteredRow<kRgba>(pixels, width, out);
    }
}

// 16-bit samples, most significant byte first, under filter SUB: each byte less the same byte
// of the pixel to its left, made in one pass (the high and low bytes subtract apart, with no
// borrow between them).
void packSubFiltered16(const std::uint16_t* __restrict in, std::size_t samples,
                       std::size_t channels, std::uint8_t* __restrict out) {
    const auto store = [&](std::size_t i, std::uint16_t left) {
        out[2 * i] = static_cast<std::uint8_t>((in[i] >> 8) - (left >> 8));
        out[2 * i + 1] = static_cast<std::uint8_t>(in[i] - left);
    };
    for (std::size_t i = 0; i < std::min(channels, samples); ++i) {
        store(i, 0);
    }
    for (std::size_t i = channels; i < samples; ++i) {
        store(i, in[i - channels]);
    }
}

// An 8-bit, non-interlaced PNG; `index` gives the palette of an indexed layout.
std::vector<std::uint8_t> writePng(const Bitmap32& image, PngLayout layout,
                                   const ColourIndex* index, const ResultFacts& facts = {}) {
    if (image.empty()) {
        throw std::invalid_argument("an empty image cannot be encoded as PNG");
    }
    std::vector<std::uint8_t> png = startPng(image.width(), image.height(), layout);
    if (layout.colourType == kIndexed) {
        std::vector<std::uint8_t> palette;
        for (const Color32 colour : index->colours()) {
            palette.insert(palette.end(), {redOf(colour), greenOf(colour), blueOf(colour)});
        }
        appendChunk(png, "PLTE", palette);
    }
    appendFacts(png, facts, image.height());

    FilteredRows rows(image.height(), rowBytes(image.width(), layout));
    for (int y = 0; y < image.height(); ++y) {
        std::uint8_t* row = rows.row(y);
        row[0] = layout.colourType == kIndexed ? kFilterNone : kFilterSub;
        packRow(image.row(y), image.width(), layout, index, row + 1);
    }
    // The rows are freed here.
    const ZlibStream stream = deflateRows(std::move(rows), kQuickDeflateLevel);
    appendIdat(png, stream);
    appendChunk(png, "IEND", {});
    return png;
}

std::uint8_t indexBitDepth(std::size_t colours) {
    return colours <= 2 ? 1 : colours <= 4 ? 2 : colours <= 16 ? 4 : 8;
}

}  // namespace

std::vector<std::uint8_t> encodePng(const Bitmap32& image, PngChannels channels,
                                    const ResultFacts& facts) {
    return writePng(image, {channels == PngChannels::Rgba ? kRgba : kRgb, 8}, nullptr, facts);
}

std::vector<std::uint8_t> encodePngByContent(const Bitmap32& image) {
    const std::span<const Color32> pixels = image.pixels();
    Color32 all = 0xFFFFFFFFu;
    for (const Color32 pixel : pixels) {
        all &= pixel;
    }
    if (alphaOf(all) == 255) {
        const ColourIndex index(pixels);
        if (index.fits()) {
            return writePng(image, {kIndexed, indexBitDepth(index.colours().size())}, &index);
        }
        return writePng(image, {kRgb, 8}, nullptr);
    }
    const bool gray = std::all_of(pixels.begin(), pixels.end(), [](Color32 pixel) {
        return redOf(pixel) == greenOf(pixel) && greenOf(pixel) == blueOf(pixel);
    });
    return writePng(image, {gray ? kGrayAlpha : kRgba, 8}, nullptr);
}

std::vector<std::uint8_t> encodePng16(const Image16& image, const ResultFacts& facts) {
    if (image.empty()) {
        throw std::invalid_argument("an empty image cannot be encoded as PNG");
    }
    const bool eightBits = image.sourceBits() == 8;
    const PngLayout layout{image.channels() == 3 ? kRgb : kGray,
                           static_cast<std::uint8_t>(eightBits ? 8 : 16)};
    std::vector<std::uint8_t> png = startPng(image.width(), image.height(), layout);
    appendFacts(png, facts, image.height());
    const std::size_t samples = static_cast<std::size_t>(image.width()) * image.channels();
    const std::size_t sampleBytes = eightBits ? 1 : 2;
    const auto channels = static_cast<std::size_t>(image.channels());
    FilteredRows rows(image.height(), samples * sampleBytes);
    for (int y = 0; y < image.height(); ++y) {
        std::uint8_t* out = rows.row(y);
        *out++ = kFilterSub;
        if (eightBits) {
            std::transform(image.row(y), image.row(y) + samples, out, reduceTo8Bits);
            subtractLeftBytes(out, samples, channels);
        } else {
            packSubFiltered16(image.row(y), samples, channels, out);
        }
    }
    const int level = eightBits ? kQuickDeflateLevel : deflateLevelFor(image.channels(), 16);
    const ZlibStream stream = deflateRows(std::move(rows), level);  // the rows are freed here
    appendIdat(png, stream);
    appendChunk(png, "IEND", {});
    return png;
}

}  // namespace pyrelume

/*
 * Decodes uncompressed and bit-field BMP files into a colour bitmap. The headers are read first
 * and reduced to a layout, which says where the pixels start, how wide they are and how to take
 * channels out of them; the colour table follows, and then each row is read and decoded by that
 * layout. The order matters because the input is read forwards: the masks and the colour table are
 * taken from wherever the previous read stopped, and only the pixels are sought by offset.
 * Unsupported or inconsistent files end in a DecodeError, and sizes are checked before memory for
 * the picture is reserved.
 */
#include "image/bmp_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "image/errors.h"
#include "source_file.h"

namespace pyrelume {
namespace {

constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kUncompressed = 0;
constexpr std::uint32_t kBitFields = 3;

// Values are put together byte by byte, so neither the alignment of p nor the byte order of the
// machine matters.
std::uint32_t le16(const std::uint8_t* p) {
    return p[0] | (std::uint32_t{p[1]} << 8);
}
std::uint32_t le32(const std::uint8_t* p) {
    return le16(p) | (le16(p + 2) << 16);
}
// The step through int32_t gives the sign: FF FF FF FF becomes -1, not 4294967295.
std::int64_t signed32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(le32(p));
}

// One channel of a 16- or 32-bit pixel, given by its bit mask.
class Channel {
public:
    Channel() = default;
    // Mask 0x07E0 gives shift 5 and 6 bits. An empty mask gets shift 0, because countr_zero would
    // return 32 and shifting a 32-bit value that far is undefined.
    explicit Channel(std::uint32_t mask)
        : mask_(mask), shift_(mask != 0 ? std::countr_zero(mask) : 0), bits_(std::popcount(mask)) {
        const std::uint32_t low = mask >> shift_;
        // A run of ones plus one shares no bit with itself: 0x3F & 0x40 is 0, whereas a mask with
        // a gap such as 0x05 gives 0x05 & 0x06 = 0x04. A full 32-bit mask wraps to 0 and passes.
        if ((low & (low + 1)) != 0) {
            throw DecodeError("BMP bit-field masks must be contiguous");
        }
    }

    std::uint32_t mask() const { return mask_; }

    // Wide channels keep their top 8 bits; narrow ones are scaled to 0-255 with rounding.
    std::uint8_t operator()(std::uint32_t pixel) const {
        const std::uint32_t value = (pixel & mask_) >> shift_;
        if (bits_ >= 8) {
            return static_cast<std::uint8_t>(value >> (bits_ - 8));
        }
        if (bits_ == 0) {
            return 0;
        }
        // Adding half of top before dividing rounds to nearest: for 5 bits top is 31, so 16 gives
        // (4080 + 15) / 31 = 132, and 31 gives 255.
        const std::uint32_t top = (1u << bits_) - 1;
        return static_cast<std::uint8_t>((value * 255 + top / 2) / top);
    }

private:
    std::uint32_t mask_ = 0;
    int shift_ = 0;
    int bits_ = 0;
};

struct BmpLayout {
    std::uint32_t headerSize = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;  // as stored: negative for rows top down
    std::uint32_t bitCount = 0;
    std::uint32_t compression = kUncompressed;
    std::uint32_t coloursUsed = 0;
    // Counted from the start of the file, not from the end of the headers.
    std::uint32_t pixelOffset = 0;
    Channel red, green, blue, alpha;  // 16 and 32 bits; no alpha mask means opaque
    bool zeroAlphaMeansOpaque = false;
    // Indexes beyond the file's colour table give opaque black.
    std::array<Color32, 256> palette;
};

// The file after its signature, read in order with one message for a short read.
class BmpInput {
public:
    explicit BmpInput(const std::string& path) {
        std::uint8_t signature[2] = {};
        file_ = openSourceFile(path, signature, "not a BMP file");
        if (signature[0] != 'B' || signature[1] != 'M') {
            throw DecodeError("not a BMP file");
        }
        // Measures the file by going to its end, then returns to just after the two signature
        // bytes, where readHeaders expects to begin.
        if (std::fseek(file_.get(), 0, SEEK_END) != 0 || (size_ = std::ftell(file_.get())) < 0 ||
            std::fseek(file_.get(), 2, SEEK_SET) != 0) {
            throw DecodeError("cannot read file: " + std::string(std::strerror(errno)));
        }
    }

    void read(std::span<std::uint8_t> bytes, const char* whenShort) {
        if (std::fread(bytes.data(), 1, bytes.size(), file_.get()) != bytes.size()) {
            throw DecodeError(whenShort);
        }
    }
    std::vector<std::uint8_t> read(std::size_t count, const char* whenShort) {
        std::vector<std::uint8_t> bytes(count);
        read(bytes, whenShort);
        return bytes;
    }
    void seek(std::uint32_t offset) {
        if (std::fseek(file_.get(), offset, SEEK_SET) != 0) {
            throw DecodeError("BMP pixel data is truncated");
        }
    }
    long size() const { return size_; }

private:
    FileHandle file_;
    long size_ = 0;
};

// Colour masks come from the file only with bit-field compression; without it they are
// 5-5-5 for 16 bits and 8-8-8 for 32. Alpha comes from the header's alpha field when it
// has one (56 bytes or more); otherwise a 32-bit pixel's alpha is its top byte, when the
// colours leave that byte free. 24 bits or fewer are opaque whatever the masks say.
void chooseMasks(BmpLayout& layout, const std::uint8_t* colourMasks,
                 const std::uint8_t* alphaMask) {
    if (colourMasks != nullptr) {
        layout.red = Channel(le32(colourMasks));
        layout.green = Channel(le32(colourMasks + 4));
        layout.blue = Channel(le32(colourMasks + 8));
    } else if (layout.bitCount == 16) {
        layout.red = Channel(0x7C00);
        layout.green = Channel(0x03E0);
        layout.blue = Channel(0x001F);
    } else {
        layout.red = Channel(0x00FF0000);
        layout.green = Channel(0x0000FF00);
        layout.blue = Channel(0x000000FF);
    }
    // If a colour mask reaches into the top byte and the header has no alpha field, the alpha
    // channel keeps its empty mask, which decodeRow takes as opaque.
    const std::uint32_t used = layout.red.mask() | layout.green.mask() | layout.blue.mask();
    if (layout.bitCount < 32) {
        layout.alpha = Channel();
    } else if (alphaMask != nullptr) {
        layout.alpha = Channel(le32(alphaMask));
    } else if ((used & 0xFF000000u) == 0) {
        layout.alpha = Channel(0xFF000000u);
    }
}

// Must run before the masks and the colour table are read, since both rely on the bit count and
// compression it lets through.
void checkFormat(const BmpLayout& layout) {
    const std::uint32_t bits = layout.bitCount;
    const bool core = layout.headerSize == kCoreHeaderSize;
    // The 12-byte header is accepted only with 1, 4, 8 or 24 bits; it has no compression field, so
    // its layout keeps the uncompressed default.
    const bool known =
        bits == 1 || bits == 4 || bits == 8 || bits == 24 || (!core && (bits == 16 || bits == 32));
    if (!known) {
        throw DecodeError("unsupported BMP bit count " + std::to_string(bits));
    }
    if (layout.compression == 1 || layout.compression == 2 || layout.compression == 4 ||
        layout.compression == 5) {
        throw DecodeError("compressed BMP files are not supported");
    }
    if (layout.compression == kBitFields && bits != 16 && bits != 32) {
        throw DecodeError("BMP bit fields need 16 or 32 bits per pixel, not " +
                          std::to_string(bits));
    }
    if (layout.compression != kUncompressed && layout.compression != kBitFields) {
        throw DecodeError("unsupported BMP compression " + std::to_string(layout.compression));
    }
    // A negative height is valid and means rows stored top down; a negative width has no such
    // meaning.
    if (layout.width <= 0 || layout.height == 0) {
        throw DecodeError("BMP dimensions " + std::to_string(layout.width) + " x " +
                          std::to_string(layout.height) + " hold no pixels");
    }
}

BmpLayout readHeaders(BmpInput& input) {
    constexpr const char* kShortHeader = "BMP header is truncated";
    // Covers the 12 bytes left of the file header and the 4-byte size that opens the info header,
    // so index 8 is file offset 10 and index 12 is offset 14.
    const std::vector<std::uint8_t> fileHeader = input.read(16, kShortHeader);  // from offset 2
    BmpLayout layout;
    layout.pixelOffset = le32(&fileHeader[8]);
    layout.headerSize = le32(&fileHeader[12]);
    const std::uint32_t size = layout.headerSize;
    // The fixed list of sizes also keeps size - 4 from wrapping below zero and ensures that the
    // fields read from info further down lie inside it.
    if (size != kCoreHeaderSize && size != 40 && size != 52 && size != 56 && size != 108 &&
        size != 124) {
        throw DecodeError("unsupported BMP header size " + std::to_string(size));
    }
    // Offsets below count from the start of the info header, as its documentation does.
    std::vector<std::uint8_t> info(4);
    // The size field is already consumed; four zero bytes stand in its place so that the offsets
    // still match.
    const std::vector<std::uint8_t> rest = input.read(size - 4, kShortHeader);
    info.insert(info.end(), rest.begin(), rest.end());
    if (size == kCoreHeaderSize) {
        layout.width = le16(&info[4]);
        layout.height = le16(&info[6]);
        layout.bitCount = le16(&info[10]);
    } else {
        layout.width = signed32(&info[4]);
        layout.height = signed32(&info[8]);
        layout.bitCount = le16(&info[14]);
        layout.compression = le32(&info[16]);
        layout.coloursUsed = le32(&info[32]);
    }
    checkFormat(layout);

    std::uint32_t headersEnd = kFileHeaderSize + size;
    std::vector<std::uint8_t> separateMasks;
    const std::uint8_t* colourMasks = nullptr;
    // A 40-byte header has no room for masks, so they follow it as 12 extra bytes; the longer
    // headers hold them at offset 40.
    if (layout.compression == kBitFields && size == 40) {
        separateMasks = input.read(12, kShortHeader);
        colourMasks = separateMasks.data();
        headersEnd += 12;
    } else if (layout.compression == kBitFields) {
        colourMasks = &info[40];
    }
    if (layout.bitCount == 16 || layout.bitCount == 32) {
        chooseMasks(layout, colourMasks, size >= 56 ? &info[52] : nullptr);
    }
    // These headers have no alpha field, so the top byte may be mere filler. Only the decoded
    // pixels can tell, which is why decodeBmp settles it at the end.
    layout.zeroAlphaMeansOpaque = layout.bitCount == 32 && (size == 40 || size == 52);
    // With a 40-byte header and separate masks the smallest offset is 14 + 40 + 12 = 66. This
    // check also keeps the subtraction in readColourTable from wrapping.
    if (layout.pixelOffset < headersEnd) {
        throw DecodeError("BMP pixel data offset " + std::to_string(layout.pixelOffset) +
                          " lies inside the header");
    }
    return layout;
}

// The colour table lies between the headers and the pixels; a count that would run into
// the pixels is cut short there.
void readColourTable(BmpInput& input, BmpLayout& layout) {
    layout.palette.fill(kOpaqueBlack);
    if (layout.bitCount > 8) {
        return;
    }
    const std::uint32_t entrySize = layout.headerSize == kCoreHeaderSize ? 3 : 4;
    const std::uint32_t tableStart = kFileHeaderSize + layout.headerSize;
    const std::uint32_t possible = 1u << layout.bitCount;
    std::uint32_t count =
        layout.coloursUsed == 0 ? possible : std::min(layout.coloursUsed, possible);
    // With a 40-byte header the table starts at 54; if the pixels start at 118, there is room for
    // (118 - 54) / 4 = 16 entries, even if the header claims 256.
    count = std::min(count, (layout.pixelOffset - tableStart) / entrySize);
    const std::vector<std::uint8_t> table =
        input.read(count * entrySize, "BMP colour table is truncated");
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = &table[i * entrySize];
        // Entries are stored blue, green, red; the fourth byte of the longer form is not used as
        // alpha.
        layout.palette[i] = color32(255, entry[2], entry[1], entry[0]);
    }
}

// Returns the OR of every alpha byte, so that the caller can tell an all-zero alpha.
std::uint32_t decodeRow(const BmpLayout& layout, const std::uint8_t* in, Color32* out, int width) {
    std::uint32_t alphaSeen = 0;
    const std::uint32_t bits = layout.bitCount;
    if (bits <= 8) {
        const std::uint32_t indexMask = (1u << bits) - 1;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t bit = static_cast<std::uint32_t>(x) * bits;
            // The leftmost pixel sits in the highest bits of its byte. At 4 bits, x = 2 starts at
            // bit 8 and takes byte 1 shifted by 4, and x = 3 takes the same byte shifted by 0.
            out[x] = layout.palette[(in[bit / 8] >> (8 - bits - bit % 8)) & indexMask];
        }
    } else if (bits == 24) {
        for (int x = 0; x < width; ++x, in += 3) {
            out[x] = color32(255, in[2], in[1], in[0]);
        }
    } else {
        // An empty mask would read as alpha 0, so it has to be replaced by 255 here.
        const bool hasAlpha = layout.alpha.mask() != 0;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t pixel = bits == 16 ? le16(in + 2 * x) : le32(in + 4 * x);
            const std::uint8_t alpha = hasAlpha ? layout.alpha(pixel) : 255;
            alphaSeen |= alpha;
            out[x] = color32(alpha, layout.red(pixel), layout.green(pixel), layout.blue(pixel));
        }
    }
    return alphaSeen;
}

}  // namespace

Bitmap32 decodeBmp(const std::string& path) {
    BmpInput input(path);
    BmpLayout layout = readHeaders(input);
    // The height is held in 64 bits, so negating even the lowest 32-bit value does not overflow.
    const std::int64_t rows = layout.height < 0 ? -layout.height : layout.height;
    // Bounds both sides before the row sizes are computed from them and before they are narrowed
    // to int.
    checkImageSize(layout.width, rows);
    readColourTable(input, layout);

    // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits use 15 bytes and take 16, and
    // 10 pixels of 1 bit use 2 bytes and take 4.
    const std::int64_t usedBytes = (layout.width * layout.bitCount + 7) / 8;
    const std::int64_t stride = (usedBytes + 3) / 4 * 4;
    // The last row's padding may be missing; its pixels may not.
    if (input.size() - layout.pixelOffset < stride * (rows - 1) + usedBytes) {
        throw DecodeError("BMP pixel data is truncated");
    }
    input.seek(layout.pixelOffset);
    // Allocated only after the length check, so a short file claiming large dimensions costs no
    // picture memory.
    Bitmap32 image(static_cast<int>(layout.width), static_cast<int>(rows), kOpaqueBlack);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(stride));
    std::uint32_t alphaSeen = 0;
    for (std::int64_t i = 0; i < rows; ++i) {
        input.read({row.data(), static_cast<std::size_t>(i + 1 < rows ? stride : usedBytes)},
                   "BMP pixel data is truncated");
        // A positive height means that the bottom row comes first: with 4 rows, i = 0 goes to y =
        // 3.
        const int y = static_cast<int>(layout.height < 0 ? i : rows - 1 - i);
        alphaSeen |= decodeRow(layout, row.data(), image.row(y), image.width());
    }
    // One pixel with a nonzero alpha is enough to keep the whole alpha channel as stored; if all
    // are zero, the picture would otherwise be fully transparent.
    if (layout.zeroAlphaMeansOpaque && alphaSeen == 0) {
        for (Color32& pixel : image.pixels()) {
            pixel = withAlpha(pixel, 255);
        }
    }
    return image;
}

}  // namespace pyrelume

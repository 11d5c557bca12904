#include "png_inflate.h"

#include <libdeflate.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "byte_rows.h"
#include "image/every_core.h"
#include "zlib_stream.h"

namespace pyrelume {
namespace {

constexpr std::size_t kSignatureBytes = 8;
// A chunk's length and type before its data, its CRC after.
constexpr std::size_t kChunkHeadBytes = 8;
constexpr std::size_t kChunkOverheadBytes = kChunkHeadBytes + 4;
constexpr std::uint32_t kMaxChunkLength = 0x7FFFFFFF;

enum class RowFilter : std::uint8_t { None, Sub, Up, Average, Paeth };
constexpr std::uint8_t kFilterCount = 5;

// Bytes a file may hold beyond its deflated rows (stored blocks, chunk headers) and still be
// read whole: its other chunks, profiles and text.
constexpr std::uint64_t kRoomForOtherChunks = std::uint64_t{1} << 20;

// A thread is worth starting for this many bytes of filtered rows.
constexpr std::uint64_t kFilteredBytesPerThread = std::uint64_t{1} << 20;

std::uint32_t bigEndian32(const std::uint8_t* bytes) {
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
           std::uint32_t{bytes[2]} << 8 | bytes[3];
}

bool readWholeFile(int descriptor, std::span<std::uint8_t> out) {
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t got =
            ::pread(descriptor, out.data() + done, out.size() - done, static_cast<off_t>(done));
        if (got <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

// Moves the data of the consecutive IDAT chunks of the file in `bytes` to its start, each
// chunk's CRC checked as libpng checks those of critical chunks. Their length, or none when a
// chunk is damaged or there is no IDAT. The chunks after the last IDAT are libpng's to read.
std::optional<std::size_t> gatherImageData(std::span<std::uint8_t> bytes) {
    std::size_t gathered = 0;
    bool seen = false;
    std::size_t at = kSignatureBytes;
    while (bytes.size() - at >= kChunkOverheadBytes) {
        const std::uint8_t* head = bytes.data() + at;
        const std::uint32_t length = bigEndian32(head);
        if (length > kMaxChunkLength || length > bytes.size() - at - kChunkOverheadBytes) {
            return std::nullopt;
        }
        if (std::memcmp(head + 4, "IDAT", 4) != 0) {
            if (seen) {
                break;
            }
            at += kChunkOverheadBytes + length;
            continue;
        }
        const std::uint32_t crc = bigEndian32(head + kChunkHeadBytes + length);
        if (libdeflate_crc32(0, head + 4, length + 4) != crc) {
            return std::nullopt;
        }
        // The data moves towards the start, over chunks already walked past.
        std::memmove(bytes.data() + gathered, head + kChunkHeadBytes, length);
        gathered += length;
        seen = true;
        at += kChunkOverheadBytes + length;
    }
    return seen ? std::optional(gathered) : std::nullopt;
}

// Of left, above and above-left, the one nearest to left + above - aboveLeft, ties going to
// them in that order. The distances are those of the three to the estimate, rewritten so that
// each needs one subtraction.
std::uint8_t paethPredictor(int left, int above, int aboveLeft) {
    const int fromLeft = above - aboveLeft;
    const int fromAbove = left - aboveLeft;
    const int toLeft = std::abs(fromLeft);
    const int toAbove = std::abs(fromAbove);
    const int toAboveLeft = std::abs(fromLeft + fromAbove);
    int nearest = left, distance = toLeft;
    if (toAbove < distance) {
        nearest = above;
        distance = toAbove;
    }
    return static_cast<std::uint8_t>(toAboveLeft < distance ? aboveLeft : nearest);
}

// `prior` is the row above with its filter undone; zeros above the first row.
void unfilterRow(RowFilter filter, std::uint8_t* row, const std::uint8_t* prior, std::size_t bytes,
                 std::size_t pixelBytes) {
    const std::size_t lead = std::min(pixelBytes, bytes);
    switch (filter) {
        case RowFilter::None:
            return;
        case RowFilter::Sub:
            addLeftSamples(row, bytes, pixelBytes);
            return;
        case RowFilter::Up:
            for (std::size_t i = 0; i < bytes; ++i) {
                row[i] = static_cast<std::uint8_t>(row[i] + prior[i]);
            }
            return;
        case RowFilter::Average:
            for (std::size_t i = 0; i < lead; ++i) {
                row[i] = static_cast<std::uint8_t>(row[i] + (prior[i] >> 1));
            }
            for (std::size_t i = lead; i < bytes; ++i) {
                row[i] =
                    static_cast<std::uint8_t>(row[i] + ((row[i - pixelBytes] + prior[i]) >> 1));
            }
            return;
        case RowFilter::Paeth:
            for (std::size_t i = 0; i < lead; ++i) {
                row[i] = static_cast<std::uint8_t>(row[i] + prior[i]);
            }
            for (std::size_t i = lead; i < bytes; ++i) {
                row[i] = static_cast<std::uint8_t>(
                    row[i] + paethPredictor(row[i - pixelBytes], prior[i], prior[i - pixelBytes]));
            }
            return;
    }
}

}  // namespace

InflatedPngRows::InflatedPngRows(PictureArray<std::uint8_t> rows, const PngRowShape& shape)
    : rows_(std::move(rows)), shape_(shape) {}

std::optional<InflatedPngRows> InflatedPngRows::read(std::FILE* file, std::uint64_t fileSize,
                                                     const PngRowShape& shape) {
    const std::size_t stride = shape.rowBytes + 1;
    const std::size_t filteredBytes = stride * shape.height;
    // The whole file is read at once; one much larger than its rows deflated can be is mostly
    // something else, and libpng reads it a chunk at a time.
    if (fileSize > filteredBytes + filteredBytes / 64 + kRoomForOtherChunks) {
        return std::nullopt;
    }
    PictureArray<std::uint8_t> rows;
    {
        const PictureArray<std::uint8_t> bytes = makePictureArray<std::uint8_t>(fileSize);
        if (!readWholeFile(::fileno(file), {bytes.get(), fileSize})) {
            return std::nullopt;
        }
        const std::optional<std::size_t> imageData = gatherImageData({bytes.get(), fileSize});
        if (!imageData) {
            return std::nullopt;
        }
        rows = makePictureArray<std::uint8_t>(filteredBytes);
        if (!ZlibInflater().inflateExactly({bytes.get(), *imageData},
                                           {rows.get(), filteredBytes})) {
            return std::nullopt;
        }
    }
    for (std::size_t at = 0; at < filteredBytes; at += stride) {
        if (rows[at] >= kFilterCount) {
            return std::nullopt;
        }
    }
    return InflatedPngRows(std::move(rows), shape);
}

void InflatedPngRows::unfilterOnEveryCore(
    const std::function<void(std::uint32_t y, const std::uint8_t* samples)>& use) {
    const std::size_t stride = shape_.rowBytes + 1;
    const auto filterOf = [&](std::uint32_t y) {
        return static_cast<RowFilter>(rows_[y * stride]);
    };
    const std::uint64_t filteredBytes = std::uint64_t{stride} * shape_.height;
    const std::size_t threads = threadsFor(filteredBytes / kFilteredBytesPerThread);
    // Piece p starts at the first row from p / threads of the height on that needs no row
    // above; the first at the top, where the row above is all zeros anyway.
    std::vector<std::uint32_t> starts = {0};
    for (std::size_t p = 1; p < threads; ++p) {
        std::uint32_t y =
            std::max(starts.back() + 1, static_cast<std::uint32_t>(shape_.height * p / threads));
        while (y < shape_.height && filterOf(y) != RowFilter::None &&
               filterOf(y) != RowFilter::Sub) {
            ++y;
        }
        if (y < shape_.height) {
            starts.push_back(y);
        }
    }
    starts.push_back(shape_.height);
    std::atomic<std::size_t> next = 0;
    runOnEveryCore(starts.size() - 1, [&] {
        for (std::size_t p; (p = next++) + 1 < starts.size();) {
            const std::vector<std::uint8_t> nothingAbove(shape_.rowBytes);
            for (std::uint32_t y = starts[p]; y < starts[p + 1]; ++y) {
                std::uint8_t* row = rows_.get() + y * stride + 1;
                const std::uint8_t* above = y == starts[p] ? nothingAbove.data() : row - stride;
                unfilterRow(filterOf(y), row, above, shape_.rowBytes, shape_.pixelBytes);
                use(y, row);
            }
        }
    });
}

}  // namespace pyrelume

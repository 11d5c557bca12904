#include "intake/recombine.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <utility>

namespace pyrelume {

namespace {

// Everything one channel contributes to a pixel depends only on its high byte and the top two
// bits of its low byte, so each channel is one lookup in a table of 1024 entries indexed by
// (HighC << 2) | (LowC >> 6). An entry holds, already moved to the channel's place in a
// Color32:
//   bits 0-31   the final byte when the pixel does not saturate, and bit 24 when this channel
//               wraps (which saturates the whole pixel);
//   bits 32-63  the final byte when the pixel saturates.
// OR-ing the three entries gives both candidate pixels and the wrap test at once.
using ChannelTable = std::array<std::uint64_t, 1024>;

constexpr std::uint64_t kWrapBit = std::uint64_t{1} << 24;

struct RecombineTables {
    ChannelTable red;
    ChannelTable green;
    ChannelTable blue;
};

// The intensity and the background, the same for every path a channel takes.
std::uint8_t finish(unsigned value, Intensity intensity, std::int32_t bgVal) {
    unsigned scaled = value;
    if (intensity == Intensity::Standard) {
        scaled = 4 * value / 5;  // the same as value * 0.8 truncated, for every byte
    } else if (intensity == Intensity::Extreme) {
        scaled = std::min(3 * value, 255u);
    }
    // 64 bits: bgVal may be as low as INT32_MIN.
    const std::int64_t lifted = std::int64_t{scaled} - bgVal;
    return static_cast<std::uint8_t>(std::clamp<std::int64_t>(lifted, 0, 255));
}

RecombineTables makeTables(Intensity intensity, std::int32_t bgVal) {
    RecombineTables tables;
    for (unsigned index = 0; index < 1024; ++index) {
        const unsigned highC = index >> 2;
        const unsigned shifted = ((highC & 63) << 2) | (index & 3);
        const std::uint64_t plain = finish(shifted, intensity, bgVal);
        const std::uint64_t saturated = finish(std::min(highC * highC, 255u), intensity, bgVal);
        const std::uint64_t wrap = shifted < highC ? kWrapBit : 0;
        const std::uint64_t neutral = (saturated << 32) | plain;
        tables.red[index] = (neutral << 16) | wrap;
        tables.green[index] = (neutral << 8) | wrap;
        tables.blue[index] = neutral | wrap;
    }
    return tables;
}

// Gray layers give the same byte in every channel, so one table of final bytes, indexed as a
// channel table is, does the whole pixel.
using GrayTable = std::array<std::uint8_t, 1024>;

GrayTable makeGrayTable(Intensity intensity, std::int32_t bgVal) {
    GrayTable table;
    for (unsigned index = 0; index < 1024; ++index) {
        const unsigned highC = index >> 2;
        const unsigned shifted = ((highC & 63) << 2) | (index & 3);
        const bool saturate = shifted < highC || highC > 80;
        table[index] = finish(saturate ? std::min(highC * highC, 255u) : shifted, intensity, bgVal);
    }
    return table;
}

// One gray byte a pixel in, one out; the result is written to fresh pixels, as the low layer
// is usually shared with a backup.
void recombineGray(const Bitmap32& high, Bitmap32& right, Intensity intensity, std::int32_t bgVal) {
    const GrayTable table = makeGrayTable(intensity, bgVal);
    const int width = high.width();
    const int height = high.height();
    Bitmap32 result = Bitmap32::gray(width, height, alphaOf(kOpaqueBlack));
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* highRow = high.grayRow(y);
        const std::uint8_t* lowRow = std::as_const(right).grayRow(y);
        std::uint8_t* out = result.grayRow(y);
        for (int x = 0; x < width; ++x) {
            out[x] = table[(unsigned{highRow[x]} << 2) | (lowRow[x] >> 6)];
        }
    }
    right = std::move(result);
}

}  // namespace

void recombineLayers(const Bitmap32& high, Bitmap32& right, Intensity intensity,
                     std::int32_t bgVal) {
    assert(high.width() == right.width() && high.height() == right.height());
    if (high.isGray() && right.isGray()) {
        recombineGray(high, right, intensity, bgVal);
        return;
    }
    const RecombineTables tables = makeTables(intensity, bgVal);
    const int width = high.width();
    const int height = high.height();

    for (int y = 0; y < height; ++y) {
        const Color32* highRow = high.row(y);
        Color32* rightRow = right.row(y);
        for (int x = 0; x < width; ++x) {
            const Color32 h = highRow[x];
            const Color32 l = rightRow[x];
            const std::uint64_t both = tables.red[((h >> 14) & 0x3FC) | ((l >> 22) & 3)] |
                                       tables.green[((h >> 6) & 0x3FC) | ((l >> 14) & 3)] |
                                       tables.blue[((h << 2) & 0x3FC) | ((l >> 6) & 3)];
            // Bitwise rather than short-circuit: a branch here mispredicts along every limb.
            const unsigned saturate = ((both & kWrapBit) != 0) | (redOf(h) > 80);
            rightRow[x] = static_cast<Color32>(both >> (32 * saturate)) | kOpaqueBlack;
        }
    }
}

}  // namespace pyrelume

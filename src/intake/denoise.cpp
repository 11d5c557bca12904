#include "intake/denoise.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace pyrelume {

namespace {

// The three channels of a pixel held apart in 16-bit lanes of one 64-bit word (blue in bits
// 0-15, red 16-31, green 32-47: blue and red stay where a Color32 has them, green moves up),
// so one addition works on all three. A kernel sum reaches at most 16 * 255 = 4080 and never
// carries into the next lane.
struct ColourLanes {
    using Pixel = Color32;
    using Lanes = std::uint64_t;
    static constexpr Lanes kOnes = 0x0000'0001'0001'0001u;
    static constexpr Lanes kBytes = 0x0000'00FF'00FF'00FFu;

    static Lanes spread(Color32 c) { return (c & 0x00FF00FFu) | (Lanes{c & 0xFF00u} << 24); }
    static Color32 pack(Lanes v) {
        return static_cast<Color32>(kOpaqueBlack | (v & 0x00FF00FFu) | ((v >> 24) & 0xFF00u));
    }
};

// A gray pixel of an opaque gray bitmap: the one channel in one lane.
struct GrayLane {
    using Pixel = std::uint8_t;
    using Lanes = std::uint32_t;
    static constexpr Lanes kOnes = 1;
    static constexpr Lanes kBytes = 0xFF;

    static Lanes spread(std::uint8_t value) { return value; }
    static std::uint8_t pack(Lanes v) { return static_cast<std::uint8_t>(v); }
};

// Each lane holds a weighted sum S in sixteenths; gives twice S / 16 rounded half to even.
// Adding 7, plus 1 when the truncated quotient is odd, carries into the quotient exactly when
// the remainder is above 8, or is 8 with an odd quotient. The weights add up to one, so the
// quotient never leaves 0..255 and needs no clamp. The left neighbour enters the next sum with
// weight 2, which is why the doubled value is what the loop wants.
template <typename Kind>
typename Kind::Lanes twiceRoundedSixteenths(typename Kind::Lanes sum) {
    const typename Kind::Lanes carried = sum + 7 * Kind::kOnes + ((sum >> 4) & Kind::kOnes);
    return (carried >> 3) & (Kind::kBytes << 1);
}

template <typename Kind>
void spreadRow(const typename Kind::Pixel* pixels, typename Kind::Lanes* lanes, int width) {
    for (int x = 0; x < width; ++x) {
        lanes[x] = Kind::spread(pixels[x]);
    }
}

// Filters the interior of one row. The lanes of the row above already hold its filtered values;
// each centre lane is overwritten with its filtered value as soon as it is known, so the row
// comes out as the next one's row above.
template <typename Kind>
void filterRow(const typename Kind::Lanes* above, typename Kind::Lanes* centre,
               const typename Kind::Lanes* below, typename Kind::Pixel* out, int width) {
    using Lanes = typename Kind::Lanes;
    // The filtered left neighbour, kept in a register and doubled as its weight wants.
    Lanes twiceLeft = 2 * centre[0];
    for (int x = 1; x < width - 1; ++x) {
        const Lanes rest = above[x - 1] + below[x - 1] + 2 * (above[x] + below[x]) + 4 * centre[x] +
                           above[x + 1] + below[x + 1] + 2 * centre[x + 1];
        twiceLeft = twiceRoundedSixteenths<Kind>(rest + twiceLeft);
        centre[x] = twiceLeft >> 1;
        out[x] = Kind::pack(centre[x]);
    }
}

// rowOf(y) gives the writable pixels of row y.
template <typename Kind, typename RowOf>
void filterRows(int width, int height, RowOf rowOf) {
    using Lanes = typename Kind::Lanes;
    // Three rows of lanes, rotated so each input pixel is spread once.
    std::vector<Lanes> storage(3 * static_cast<std::size_t>(width));
    Lanes* above = storage.data();
    Lanes* centre = above + width;
    Lanes* below = centre + width;
    spreadRow<Kind>(rowOf(0), above, width);
    spreadRow<Kind>(rowOf(1), centre, width);
    for (int y = 1; y < height - 1; ++y) {
        spreadRow<Kind>(rowOf(y + 1), below, width);
        filterRow<Kind>(above, centre, below, rowOf(y), width);
        std::swap(above, centre);  // the filtered row becomes the next row above
        std::swap(centre, below);
    }
}

}  // namespace

void applyGaussianFilter(Bitmap32& bitmap) {
    const int width = bitmap.width();
    const int height = bitmap.height();
    if (width < 3 || height < 3) {
        return;
    }
    // Written pixels become opaque, so an opaque gray bitmap stays gray.
    if (bitmap.isGray() && bitmap.grayAlpha() == alphaOf(kOpaqueBlack)) {
        filterRows<GrayLane>(width, height, [&](int y) { return bitmap.grayRow(y); });
    } else {
        filterRows<ColourLanes>(width, height, [&](int y) { return bitmap.row(y); });
    }
}

}  // namespace pyrelume

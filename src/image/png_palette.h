#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "image/color32.h"

namespace pyrelume {

// The distinct colours of an image in order of first appearance, as long as there are at
// most 256 of them, and the way back from a colour to its index. The scan stops at the
// 257th colour, so an image of many colours costs little more than a glance.
class ColourIndex {
public:
    static constexpr std::size_t kMaxColours = 256;

    explicit ColourIndex(std::span<const Color32> pixels);

    // False when the image has more than kMaxColours colours.
    bool fits() const { return colours_.size() <= kMaxColours; }
    std::span<const Color32> colours() const { return colours_; }
    // The index of a colour of the scanned image; only valid when fits().
    std::uint8_t indexOf(Color32 colour) const {
        return static_cast<std::uint8_t>(values_[find(colour)]);
    }

private:
    // Open addressing with linear probing; a quarter full at most, so probes stay short.
    static constexpr int kSlotBits = 10;
    static constexpr std::uint16_t kEmpty = 0xFFFF;

    std::size_t find(Color32 colour) const;

    std::array<Color32, std::size_t{1} << kSlotBits> keys_{};
    std::array<std::uint16_t, std::size_t{1} << kSlotBits> values_;
    std::vector<Color32> colours_;
};

}  // namespace pyrelume

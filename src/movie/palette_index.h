#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "image/color32.h"

namespace pyrelume {

// Finds a colour's place in a palette of at most 256 colours, alpha ignored: its own index when
// the palette has it (the first, should it appear twice), else the index of the nearest colour
// in RGB. Colourised frames take every pixel from the palette, so the exact case is the one
// that must be fast; colours found by search are remembered in a small table of recent ones.
class PaletteIndex {
public:
    explicit PaletteIndex(std::span<const Color32> palette);

    std::uint8_t indexOf(Color32 colour);

private:
    struct Slot {
        std::uint32_t key = 0;  // the RGB with bit 24 set, so 0 marks an empty slot
        std::uint8_t index = 0;
    };
    // Twice the largest palette and a power of two: probes stay short and wrap by a mask.
    static constexpr std::size_t kExactSlots = 512;
    static constexpr std::size_t kRecentSlots = 4096;

    std::uint8_t nearest(std::uint32_t rgb) const;

    std::span<const Color32> palette_;
    std::array<Slot, kExactSlots> exact_{};
    std::array<Slot, kRecentSlots> recent_{};
};

}  // namespace pyrelume

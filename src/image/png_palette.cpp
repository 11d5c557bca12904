#include "png_palette.h"

namespace pyrelume {

ColourIndex::ColourIndex(std::span<const Color32> pixels) {
    values_.fill(kEmpty);
    colours_.reserve(kMaxColours + 1);
    // Neighbours often share a colour; skipping repeats saves most lookups.
    Color32 previous = pixels.empty() ? 0 : ~pixels[0];
    for (const Color32 colour : pixels) {
        if (colour == previous) {
            continue;
        }
        previous = colour;
        const std::size_t slot = find(colour);
        if (values_[slot] == kEmpty) {
            keys_[slot] = colour;
            values_[slot] = static_cast<std::uint16_t>(colours_.size());
            colours_.push_back(colour);
            if (colours_.size() > kMaxColours) {
                return;
            }
        }
    }
}

// The colour's slot, or the empty slot where it would go.
std::size_t ColourIndex::find(Color32 colour) const {
    constexpr std::size_t kMask = (std::size_t{1} << kSlotBits) - 1;
    std::size_t slot = (colour * 0x9E3779B1u) >> (32 - kSlotBits);
    while (values_[slot] != kEmpty && keys_[slot] != colour) {
        slot = (slot + 1) & kMask;
    }
    return slot;
}

}  // namespace pyrelume

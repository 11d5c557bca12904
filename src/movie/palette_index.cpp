/*
 * Maps a 32-bit colour to the number of its palette entry, ignoring alpha. The constructor hashes
 * the palette into an open-addressed table, which a lookup probes first. A colour missing there
 * goes through a cache of recent answers, and a full palette scan runs only when that misses too.
 */
#include "palette_index.h"

namespace pyrelume {
namespace {

// Set in every stored key, so that black (0x000000, kept as 0x01000000) differs from an empty
// slot's 0.
constexpr std::uint32_t kKeyMark = 1u << 24;

std::uint32_t rgbOf(Color32 colour) {
    return colour & 0x00FFFFFFu;
}

// Fibonacci hashing spreads neighbouring colours, which palettes are made of, over the table.
std::size_t slotOf(std::uint32_t rgb, std::size_t slots) {
    // The mask needs a power-of-two slot count; the shift drops the product's low byte, which
    // depends on blue alone.
    return static_cast<std::size_t>((rgb * 2654435769u) >> 8) & (slots - 1);
}

int squaredDistance(std::uint32_t a, std::uint32_t b) {
    const int red = int{redOf(a)} - int{redOf(b)};
    const int green = int{greenOf(a)} - int{greenOf(b)};
    const int blue = int{blueOf(a)} - int{blueOf(b)};
    return red * red + green * green + blue * blue;
}

}  // namespace

PaletteIndex::PaletteIndex(std::span<const Color32> palette) : palette_(palette) {
    for (std::size_t index = 0; index < palette.size(); ++index) {
        const std::uint32_t key = rgbOf(palette[index]) | kKeyMark;
        std::size_t slot = slotOf(key, kExactSlots);
        while (exact_[slot].key != 0 && exact_[slot].key != key) {
            slot = (slot + 1) & (kExactSlots - 1);
        }
        // A repeated colour keeps its first index.
        if (exact_[slot].key == 0) {
            exact_[slot] = {key, static_cast<std::uint8_t>(index)};
        }
    }
}

std::uint8_t PaletteIndex::indexOf(Color32 colour) {
    const std::uint32_t key = rgbOf(colour) | kKeyMark;
    // Ends at an empty slot, so the table must never fill up.
    for (std::size_t slot = slotOf(key, kExactSlots); exact_[slot].key != 0;
         slot = (slot + 1) & (kExactSlots - 1)) {
        if (exact_[slot].key == key) {
            return exact_[slot].index;
        }
    }
    // Colliding colours overwrite each other here, which costs a new scan but never a wrong index.
    Slot& remembered = recent_[slotOf(key, kRecentSlots)];
    if (remembered.key != key) {
        remembered = {key, nearest(rgbOf(colour))};
    }
    return remembered.index;
}

std::uint8_t PaletteIndex::nearest(std::uint32_t rgb) const {
    std::size_t best = 0;
    int bestDistance = squaredDistance(rgb, palette_[0]);
    // Ties keep the lower index; an exact match stops the scan.
    for (std::size_t index = 1; index < palette_.size() && bestDistance > 0; ++index) {
        const int distance = squaredDistance(rgb, palette_[index]);
        if (distance < bestDistance) {
            best = index;
            bestDistance = distance;
        }
    }
    return static_cast<std::uint8_t>(best);
}

}  // namespace pyrelume

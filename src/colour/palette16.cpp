/*
 * Colours 16-bit pictures by blending neighbouring palette entries. A table holds the blended
 * colour of every possible sample value, so the pixel loop only looks up one sample and writes
 * three.
 */
#include "colour/palette16.h"

#include <array>
#include <stdexcept>

namespace pyrelume {

Image16 colourThroughPalette16(const Image16& source, const std::vector<Color32>& palette,
                               PaletteDirection direction) {
    if (palette.empty()) {
        throw std::invalid_argument("The palette strip has no entries.");
    }
    // One row of interpolated colours for every gray level: 65536 entries cost less than
    // interpolating anew at every pixel of a large frame.
    const double last = static_cast<double>(palette.size() - 1);
    std::vector<std::array<std::uint16_t, 3>> table(65536);
    for (std::size_t g = 0; g < table.size(); ++g) {
        const double level = static_cast<double>(g) / 65535.0;
        const double position =
            last * (direction == PaletteDirection::Colorize ? 1.0 - level : level);
        const std::size_t below = static_cast<std::size_t>(position);
        // At the end of the strip, below is already the last index, so above is held there too; a
        // one-entry strip blends with itself.
        const std::size_t above = std::min(below + 1, palette.size() - 1);
        const double fraction = position - static_cast<double>(below);
        const auto channel = [&](auto of) {
            const double a = of(palette[below]), b = of(palette[above]);
            // 257 takes 255 to 65535, and adding 0.5 before truncation rounds. Between reds 0 and
            // 255 at fraction 0.2, 51 * 257 gives 13107.
            return static_cast<std::uint16_t>((a + (b - a) * fraction) * 257.0 + 0.5);
        };
        table[g] = {channel(redOf), channel(greenOf), channel(blueOf)};
    }
    Image16 result(source.width(), source.height(), 3);
    const int channels = source.channels();
    for (int y = 0; y < source.height(); ++y) {
        // Starts at the row's last sample of the first pixel: offset 0 for one channel, 2 (blue)
        // for three.
        const std::uint16_t* in = source.row(y) + (channels - 1);
        std::uint16_t* out = result.row(y);
        for (int x = 0; x < source.width(); ++x, in += channels) {
            const auto& colour = table[*in];
            *out++ = colour[0];
            *out++ = colour[1];
            *out++ = colour[2];
        }
    }
    return result;
}

}  // namespace pyrelume

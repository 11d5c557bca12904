#include "palette_strips.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace pyrelume::assets {
namespace {

struct Channels {
    double r;
    double g;
    double b;
};

// H-alpha light is deep red; imagers show it as a glow that runs from black through deep
// red and orange to a pale yellow-white. Each channel rises with t, so brightness never
// falls along the strip.
Channels warmGlow(double t) {
    return {1 - std::pow(1 - t, 2.2), 0.96 * std::pow(t, 1.7), 0.85 * std::pow(t, 3.2)};
}

Channels bright(double t) {
    return warmGlow(t);
}

// The same glow with more of the range in deep reds, for images whose detail sits in the
// faint end.
Channels dark(double t) {
    return warmGlow(std::pow(t, 1.6));
}

// For images with a light background (inverted, or coloured negatively): the darkest
// features stay a deep rust instead of black and the background settles on a soft peach
// cream instead of glaring white.
Channels invertedBackground(double t) {
    return warmGlow(0.18 + 0.74 * std::pow(t, 0.85));
}

// Calcium K light: black through violet to a lavender white.
Channels calciumK(double t) {
    return {0.55 * std::pow(t, 1.2) + 0.4 * std::pow(t, 4),
            0.1 * std::pow(t, 1.5) + 0.78 * std::pow(t, 3.5), std::pow(t, 0.8)};
}

// White light: a neutral gray warmed toward gold.
Channels whiteLight(double t) {
    return {std::pow(t, 0.9), 0.96 * t, 0.82 * std::pow(t, 1.25)};
}

Channels gray(double t) {
    return {t, t, t};
}

std::uint8_t toByte(double value) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255));
}

PaletteStrip makeStrip(std::string fileName, Channels (*ramp)(double)) {
    PaletteStrip strip{std::move(fileName), {}};
    for (int gray = 0; gray < 256; ++gray) {
        const Channels c = ramp(gray / 255.0);
        strip.byGray[gray] = color32(255, toByte(c.r), toByte(c.g), toByte(c.b));
    }
    return strip;
}

void appendLittleEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

}  // namespace

std::vector<PaletteStrip> paletteStrips() {
    return {makeStrip("HalphaPaletteBright.bmp", bright),
            makeStrip("HalphaPaletteDark.bmp", dark),
            makeStrip("HalphaPaletteInvBG.bmp", invertedBackground),
            makeStrip("User1.bmp", calciumK),
            makeStrip("User2.bmp", whiteLight),
            makeStrip("User3.bmp", gray)};
}

std::vector<std::uint8_t> encodeStripBmp(const PaletteStrip& strip, int width) {
    constexpr std::uint32_t kHeadersSize = 14 + 40;
    constexpr std::uint32_t kPixelsPerMetre = 2835;  // 72 dots per inch
    const auto rowSize = static_cast<std::uint32_t>((width * 3 + 3) / 4 * 4);
    const auto rows = static_cast<std::uint32_t>(strip.byGray.size());
    const std::uint32_t pixelBytes = rowSize * rows;

    std::vector<std::uint8_t> out{'B', 'M'};
    appendLittleEndian(out, kHeadersSize + pixelBytes, 4);
    appendLittleEndian(out, 0, 4);  // reserved
    appendLittleEndian(out, kHeadersSize, 4);
    appendLittleEndian(out, 40, 4);
    appendLittleEndian(out, static_cast<std::uint32_t>(width), 4);
    appendLittleEndian(out, rows, 4);  // positive: the bottom row comes first
    appendLittleEndian(out, 1, 2);     // planes
    appendLittleEndian(out, 24, 2);
    appendLittleEndian(out, 0, 4);  // no compression
    appendLittleEndian(out, pixelBytes, 4);
    appendLittleEndian(out, kPixelsPerMetre, 4);
    appendLittleEndian(out, kPixelsPerMetre, 4);
    appendLittleEndian(out, 0, 4);  // colours used
    appendLittleEndian(out, 0, 4);  // important colours

    // Stored bottom up, the file's n-th row is the one for gray value n.
    for (const Color32 colour : strip.byGray) {
        const std::size_t rowStart = out.size();
        for (int x = 0; x < width; ++x) {
            out.insert(out.end(), {blueOf(colour), greenOf(colour), redOf(colour)});
        }
        out.resize(rowStart + rowSize, 0);
    }
    return out;
}

}  // namespace pyrelume::assets

#include "intake/split.h"

#include <algorithm>
#include <cassert>
#include <optional>
#include <utility>

namespace pyrelume {

bool isAcceptedCameraDepth(int cameraDepth) {
    switch (cameraDepth) {
        case 8:
        case 10:
        case 12:
        case 14:
        case 16:
            return true;
        default:
            return false;
    }
}

namespace {

// The bits of the red byte a 10, 12 or 14 bit camera leaves below its top eight; 0 for the
// dynamics whose low layer is the whole decoded pixel.
std::uint32_t lowRedMask(int cameraDepth) {
    switch (cameraDepth) {
        case 10:
            return 3;
        case 12:
            return 15;
        case 14:
            return 63;
        default:
            return 0;
    }
}

// The layers of a decoded picture whose pixels are all gray, one byte a pixel each; nothing
// when some pixel is not gray. The low layer of the dynamics that keep the whole pixel is the
// high layer itself, shared.
std::optional<Layers> splitGray(const Bitmap32& decoded, std::uint32_t mask) {
    const int width = decoded.width();
    const int height = decoded.height();
    Layers layers{Bitmap32::gray(width, height, 0),
                  mask == 0 ? Bitmap32() : Bitmap32::gray(width, height, 0)};
    for (int y = 0; y < height; ++y) {
        std::uint8_t* high = layers.high.grayRow(y);
        std::uint8_t* low = mask == 0 ? nullptr : layers.low.grayRow(y);
        if (decoded.isGray()) {
            std::copy_n(decoded.grayRow(y), width, high);
        } else {
            const Color32* in = decoded.row(y);
            // Red ^ green and green ^ blue, gathered over the row: not zero once a pixel is
            // coloured. A test a row keeps the loop free of branches.
            Color32 colourBits = 0;
            for (int x = 0; x < width; ++x) {
                high[x] = blueOf(in[x]);
                colourBits |= (in[x] ^ (in[x] >> 8)) & 0xFFFFu;
            }
            if (colourBits != 0) {
                return std::nullopt;
            }
        }
        for (int x = 0; x < width && low != nullptr; ++x) {
            low[x] = static_cast<std::uint8_t>(high[x] & mask);
        }
    }
    if (mask == 0) {
        layers.low = layers.high;
    }
    return layers;
}

}  // namespace

Layers splitLayers(const Bitmap32& decoded, int cameraDepth) {
    assert(isAcceptedCameraDepth(cameraDepth));
    const std::uint32_t mask = lowRedMask(cameraDepth);
    if (std::optional<Layers> gray = splitGray(decoded, mask)) {
        return std::move(*gray);
    }
    const int width = decoded.width();
    const int height = decoded.height();
    Layers layers{Bitmap32(width, height), Bitmap32(width, height)};

    for (int y = 0; y < height; ++y) {
        const Color32* in = decoded.row(y);
        Color32* high = layers.high.row(y);
        Color32* low = layers.low.row(y);
        for (int x = 0; x < width; ++x) {
            const Color32 rgb = in[x] & 0x00FFFFFFu;
            high[x] = rgb;
            // Spreading one byte over the three channels is a multiply by 0x010101.
            low[x] = mask == 0 ? rgb : ((rgb >> 16) & mask) * 0x010101u;
        }
    }
    return layers;
}

}  // namespace pyrelume

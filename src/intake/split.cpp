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

// The low layer of gray layers: the bits of each high byte under the mask; the high layer
// itself, shared, for the dynamics that keep the whole pixel.
Bitmap32 grayLowLayer(const Bitmap32& high, std::uint32_t mask) {
    if (mask == 0) {
        return high;
    }
    Bitmap32 low = Bitmap32::gray(high.width(), high.height(), 0);
    for (int y = 0; y < high.height(); ++y) {
        const std::uint8_t* in = high.grayRow(y);
        std::uint8_t* out = low.grayRow(y);
        for (int x = 0; x < high.width(); ++x) {
            out[x] = static_cast<std::uint8_t>(in[x] & mask);
        }
    }
    return low;
}

// The high layer of Color32 pixels that are all gray, one byte a pixel; nothing when some
// pixel is not gray.
std::optional<Bitmap32> grayHighLayer(const Bitmap32& decoded) {
    Bitmap32 high = Bitmap32::gray(decoded.width(), decoded.height(), 0);
    for (int y = 0; y < decoded.height(); ++y) {
        const Color32* in = decoded.row(y);
        std::uint8_t* out = high.grayRow(y);
        // Red ^ green and green ^ blue, gathered over the row: not zero once a pixel is
        // coloured. A test a row keeps the loop free of branches.
        Color32 colourBits = 0;
        for (int x = 0; x < decoded.width(); ++x) {
            out[x] = blueOf(in[x]);
            colourBits |= (in[x] ^ (in[x] >> 8)) & 0xFFFFu;
        }
        if (colourBits != 0) {
            return std::nullopt;
        }
    }
    return high;
}

}  // namespace

Layers splitLayers(Bitmap32&& decoded, int cameraDepth) {
    if (!decoded.isGray()) {
        return splitLayers(std::as_const(decoded), cameraDepth);
    }
    assert(isAcceptedCameraDepth(cameraDepth));
    Bitmap32 high = std::move(decoded);
    high.setGrayAlpha(0);
    Bitmap32 low = grayLowLayer(high, lowRedMask(cameraDepth));
    return {std::move(high), std::move(low)};
}

Layers splitLayers(const Bitmap32& decoded, int cameraDepth) {
    assert(isAcceptedCameraDepth(cameraDepth));
    if (decoded.isGray()) {
        return splitLayers(Bitmap32(decoded), cameraDepth);
    }
    const std::uint32_t mask = lowRedMask(cameraDepth);
    if (std::optional<Bitmap32> high = grayHighLayer(decoded)) {
        Bitmap32 low = grayLowLayer(*high, mask);
        return {std::move(*high), std::move(low)};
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

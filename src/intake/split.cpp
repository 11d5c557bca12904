#include "intake/split.h"

#include <cassert>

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

}  // namespace

Layers splitLayers(const Bitmap32& decoded, int cameraDepth) {
    assert(isAcceptedCameraDepth(cameraDepth));
    const int width = decoded.width();
    const int height = decoded.height();
    Layers layers{Bitmap32(width, height), Bitmap32(width, height)};
    const std::uint32_t mask = lowRedMask(cameraDepth);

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

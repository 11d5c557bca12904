#include "image/bitmap32.h"

#include <algorithm>
#include <string>

#include "image/errors.h"

namespace pyrelume {

void checkImageSize(long long width, long long height) {
    if (width < 0 || height < 0) {
        throw ImageSizeError("invalid image size " + std::to_string(width) + " x " +
                             std::to_string(height));
    }
    if (width > kMaxImageSide || height > kMaxImageSide || width * height > kMaxImagePixels) {
        throw ImageSizeError("image of " + std::to_string(width) + " x " +
                             std::to_string(height) +
                             " pixels is larger than the 268435456 pixels (16384 x 16384) "
                             "this program accepts");
    }
}

Bitmap32::Bitmap32(int width, int height, Color32 fill) { setSize(width, height, fill); }

void Bitmap32::setSize(int width, int height, Color32 fill) {
    checkImageSize(width, height);
    pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill);
    width_ = width;
    height_ = height;
}

void Bitmap32::fill(Color32 color) { std::fill(pixels_.begin(), pixels_.end(), color); }

void Bitmap32::clear() {
    pixels_ = {};
    width_ = 0;
    height_ = 0;
}

}  // namespace pyrelume

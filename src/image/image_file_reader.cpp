/*
 * Decodes an image file to 32-bit pixels with the decoder that the extension of its name selects.
 */
#include "image/image_file_reader.h"

#include "image/bmp_reader.h"
#include "image/errors.h"
#include "image/image_format.h"
#include "image/jpeg_source.h"
#include "image/png_source.h"
#include "image/tiff_source.h"

namespace pyrelume {

Bitmap32 readImageFile(const std::string& path) {
    // Endings are matched whole, so .jpeg and .tiff, like .fits, come back as Unknown and reach
    // the default branch, which throws.
    switch (imageFormatOf(path, {".bmp", ".jpg", ".png", ".tif"})) {
        case ImageFormat::Bmp:
            return decodeBmp(path);
        case ImageFormat::Jpeg:
            return decodeJpeg(path);
        case ImageFormat::Png:
            return decodePng(path, PngGrayGamma::Apply, PngAlpha::Keep);
        case ImageFormat::Tiff:
            return decodeTiff(path);
        default:
            throw DecodeError("unsupported file type \"" + extensionOf(path) + "\"");
    }
}

}  // namespace pyrelume

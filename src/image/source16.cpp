#include "image/source16.h"

#include "image/errors.h"
#include "image/fits_source.h"
#include "image/image_format.h"
#include "image/png_source.h"
#include "image/tiff_source.h"

namespace pyrelume {

Image16 decodeSource16(const std::string& path) {
    switch (imageFormatOf(path)) {
        case ImageFormat::Tiff:
            return decodeTiff16(path);
        case ImageFormat::Png:
            return decodePng16(path);
        case ImageFormat::Fits:
            return decodeFits16(path);
        default:
            throw DecodeError("not a TIFF, PNG or FITS file: " + path);
    }
}

}  // namespace pyrelume

/*
 * Decodes a picture at full depth through the reader its format has in the format table.
 */
#include "image/source16.h"

#include "image/errors.h"
#include "image/image_format.h"

namespace pyrelume {

Image16 decodeSource16(const std::string& path) {
    const ImageFormat format = imageFormatOf(path);
    // Unknown is tested first, so its table entry is never asked for.
    if (format == ImageFormat::Unknown || !imageFormatEntry(format).readFullDepth) {
        throw DecodeError("not a TIFF, PNG or FITS file: " + path);
    }
    return imageFormatEntry(format).readFullDepth(path);
}

}  // namespace pyrelume

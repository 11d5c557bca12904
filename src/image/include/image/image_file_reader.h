#pragma once

#include <string>

#include "image/bitmap32.h"

namespace pyrelume {

// The batch's reader: the extension, whatever its case, picks the decoder, which then
// checks the content's signature.
//   .bmp  decodeBmp
//   .jpg  decodeJpeg (gray gives equal red, green and blue; alpha 255)
//   .png  decodePng: 8-bit samples as stored, 16-bit ones by their most significant byte,
//         every colour type gamma-corrected when the file has a gAMA chunk, the alpha
//         channel kept when there is one
//   .tif  decodeTiff
// Any other extension throws DecodeError("unsupported file type ..."); the decoders throw
// as they document.
Bitmap32 readImageFile(const std::string& path);

}  // namespace pyrelume

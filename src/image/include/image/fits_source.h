#pragma once

#include <initializer_list>
#include <map>
#include <string>

#include "image/bitmap32.h"
#include "image/image16.h"

namespace pyrelume {

// Decodes the first image HDU of a FITS file into 8-bit values, as the TIFF source does:
// 8-bit and 16-bit integer images map their values as a 16-bit TIFF sample V (16-bit signed
// data with BZERO 32768 is the usual unsigned 16-bit: V = stored + 32768; 8-bit: V as is);
// 32-bit float (and 64-bit float, 32-bit integer) images are scaled from the data's own
// minimum and maximum to 0..255 (NaNs and infinities count as the minimum; a flat image gives 0); a
// three-plane cube (NAXIS3 = 3) is read as red, green and blue; a 2-D image gives gray.
// Every pixel gets alpha 255 and the first row of the file becomes the top row, except in the
// program's own files (writer16.h), whose rows go bottom up and whose float samples go from 0 to 1.
// Signed integer data without an offset (BZERO 0) keeps its values, negatives read as 0.
// Tile-compressed images are refused, and so is a data unit that lacks its final padding.
// Throws DecodeError with the reason (cfitsio's status text when it has one), or
// ImageSizeError when the dimensions exceed checkImageSize; nothing large is allocated
// before that check.
Bitmap32 decodeFits(const std::string& path);

// The same image at full depth: 16-bit integers as V above, 8-bit ones scaled by 257 (source
// bits 8), everything else scaled from its own range to 0..65535; one channel or three.
Image16 decodeFits16(const std::string& path);

// The values of the keywords `names` in the header of the file's image, quotes taken off; a
// keyword the header lacks is left out. Throws DecodeError when the file is no readable FITS.
std::map<std::string, std::string> readFitsKeywords(const std::string& path,
                                                    std::initializer_list<const char*> names);

}  // namespace pyrelume

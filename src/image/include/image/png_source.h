#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "image/bitmap32.h"
#include "image/image16.h"

namespace pyrelume {

// How gray samples of a PNG are mapped: through the file's gamma table (source images of
// the load command) or straight (prominence images: the most significant byte of a 16-bit
// sample, an 8-bit sample unchanged). Colour samples always go through the table.
enum class PngGrayGamma { Apply, Skip };

// What becomes of the alpha samples of gray+alpha and RGBA files: dropped, every pixel
// opaque (the load command), or kept as each pixel's alpha byte, their most significant
// byte, never gamma-corrected (the batch). A tRNS chunk is ignored either way.
enum class PngAlpha { Opaque, Keep };

// Decodes a PNG file into 8-bit values: each colour sample's most significant byte (8-bit
// samples as they are; palettes and 1-4 bit gray expanded to 8 bits) mapped through
// pngGammaTable of the file's gAMA value; alpha as `alpha` says.
// Throws DecodeError with libpng's reason, or ImageSizeError when the dimensions exceed
// checkImageSize; nothing large is allocated before that check.
Bitmap32 decodePng(const std::string& path, PngGrayGamma grayGamma = PngGrayGamma::Apply,
                   PngAlpha alpha = PngAlpha::Opaque);

// The file's gAMA value (100000 / gamma), 0 when it has none; only the header is read.
// Throws DecodeError as decodePng does.
std::uint32_t pngGama(const std::string& path);

// The 256-entry table for a gAMA value g (the identity when g is 0):
// T[i] = 255 * (i / 255) ^ (1 / (2.2 * g / 100000)) in long double, rounded half to even.
// The same file at full depth, with no gamma: 16-bit samples as stored, 8-bit ones (palettes
// and 1-4 bit gray expanded to 8 bits first) scaled by 257; gray gives one channel, colour
// three; alpha is dropped.
Image16 decodePng16(const std::string& path);

std::array<std::uint8_t, 256> pngGammaTable(std::uint32_t gama);

}  // namespace pyrelume

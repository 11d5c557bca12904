#pragma once

#include <cstdint>
#include <vector>

#include "image/bitmap32.h"
#include "image/image16.h"
#include "image/result_facts.h"

namespace pyrelume {

// Rgb: colour type 2, alpha dropped. Rgba: colour type 6 whose channels are the red, green,
// blue and alpha bytes of each pixel, unchanged.
enum class PngChannels { Rgb, Rgba };

// Encodes an 8-bit, non-interlaced PNG holding only IHDR, IDAT and IEND chunks, and with facts
// a tEXt chunk "Software" = "Pyrelume" and one for each of factCards, keyword and text as the
// card's key and text. Throws std::invalid_argument for an empty image, which PNG cannot hold.
std::vector<std::uint8_t> encodePng(const Bitmap32& image, PngChannels channels,
                                    const ResultFacts& facts = {});

// Encodes the smallest 8-bit-per-sample layout that holds the image exactly:
//   every pixel opaque, at most 256 colours  indexed colour (type 3) of bit depth 1, 2, 4
//                                             or 8 for at most 2, 4, 16 or 256 colours,
//                                             the palette in order of first appearance
//   every pixel opaque, more colours          RGB (type 2)
//   some alpha below 255, all pixels gray     gray with alpha (type 4)
//   otherwise                                 RGBA (type 6)
// Throws std::invalid_argument for an empty image.
std::vector<std::uint8_t> encodePngByContent(const Bitmap32& image);

// Encodes a gray (type 0) or RGB (type 2) PNG of 16 bits a sample, or of 8 when the image
// came from an 8-bit source (each sample rounded to the nearest 8-bit level), facts as above.
// Throws std::invalid_argument for an empty image.
std::vector<std::uint8_t> encodePng16(const Image16& image, const ResultFacts& facts = {});

}  // namespace pyrelume

#pragma once

#include <filesystem>

#include "image/image16.h"
#include "image/result_facts.h"

namespace pyrelume {

// Each writes through a temporary file and a rename, so a failure leaves no half-written file,
// and throws WriteError naming the file. Facts, when there are any, go into the file's text
// (see each encoder); without them the file is what it always was.

// A deflated TIFF (gray or RGB, 16 bits a sample, or 8 when sourceBits() is 8, each sample
// rounded to the nearest 8-bit level).
void writeTiff16(const std::filesystem::path& path, const Image16& image,
                 const ResultFacts& facts = {});

// The same as a PNG (colour type 0 or 2, bit depth 16, or 8 when sourceBits() is 8).
void writePng16(const std::filesystem::path& path, const Image16& image,
                const ResultFacts& facts = {});

// A FITS file of one image HDU: BITPIX 16 with BZERO 32768 (or BITPIX 8 when sourceBits() is
// 8), NAXIS3 = 3 planes red, green, blue for colour. Its rows go bottom up, as FITS viewers and
// solar archives expect, so the picture shows upright there; CREATOR = 'Pyrelume' and ROWORDER =
// 'BOTTOM-UP' say so, and the facts follow as the cards of factCards.
void writeFits16(const std::filesystem::path& path, const Image16& image,
                 const ResultFacts& facts = {});

// The same with 32-bit float samples (BITPIX -32), 0 for black to 1 for full scale.
void writeFitsFloat(const std::filesystem::path& path, const Image16& image,
                    const ResultFacts& facts = {});

}  // namespace pyrelume

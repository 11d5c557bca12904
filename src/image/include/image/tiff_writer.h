#pragma once

#include <cstdint>
#include <vector>

#include "image/image16.h"
#include "image/result_facts.h"

namespace pyrelume {

// Encodes a gray or RGB TIFF of 16 bits a sample, or of 8 when the image came from an 8-bit
// source (each sample rounded to the nearest 8-bit level): one image, deflated with the
// horizontal predictor, in strips of about 256 KiB compressed on every core. With facts, Software
// is "Pyrelume", ImageDescription holds factLines and DateTime the moment, UTC. Throws
// std::invalid_argument for an empty image and std::runtime_error with libtiff's reason when
// encoding fails.
std::vector<std::uint8_t> encodeTiff16(const Image16& image, const ResultFacts& facts = {});

}  // namespace pyrelume

#pragma once

#include <array>

#include "image/errors.h"

namespace pyrelume::fuzz {

// Runs a reader on one input. The failures readers document are answers, not findings;
// anything else thrown escapes to libFuzzer, which reports it as a crash.
template <class Read>
void readAcceptingDocumentedFailures(Read read) {
    try {
        read();
    } catch (const DecodeError&) {
    } catch (const ImageSizeError&) {
    }
}

// The batch reader picks its decoder by extension: the first byte of an input chooses one
// of these, the rest is the file.
inline constexpr std::array<const char*, 4> kImageFileExtensions = {".bmp", ".jpg", ".png", ".tif"};

}  // namespace pyrelume::fuzz

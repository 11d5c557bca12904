#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace pyrelume {

// Writes bytes to path so that the file appears complete under its final name or not at
// all: a temporary file in the same folder is written, flushed to disk and renamed over
// the target. On failure the temporary is removed and WriteError is thrown with the text
// "Cannot create file <path>: <reason>". The temporary is a leftover (image/leftovers.h)
// while it exists.
void writeFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace pyrelume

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

// Copies the file `from` to `to`, made afresh or replacing what is there, byte for byte. A
// failed copy is removed and WriteError is thrown with the text "Cannot create file <to>:
// <reason>" (or "Cannot read file <from>: <reason>") and the fault the system gave, so a
// full device is told apart.
void copyFile(const std::string& from, const std::string& to);

}  // namespace pyrelume

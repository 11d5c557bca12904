#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace pyrelume {

// Writes bytes to path so that the file appears complete under its final name or not at
// all: a temporary file in the same folder is written, flushed to disk and renamed over
// the target. On failure the temporary is removed and WriteError is thrown with the text
// "Cannot create file <path>: <reason>".
void writeFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes);

// Removes the temporaries of the writes under way and keeps any more from being made: for a
// process about to end on a signal, which must not go on working after it.
void removeUnfinishedFiles();

}  // namespace pyrelume

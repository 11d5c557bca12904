#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace pyrelume::fuzz {

// A folder of this process alone, on the memory file system when there is one, removed
// when the process ends normally: the readers take file names, so every input reaches
// them as a file, as a user's would.
const std::filesystem::path& scratchFolder();

// Writes the bytes to `name` inside the scratch folder and returns the file's path.
std::string writeScratchFile(const std::string& name, const std::uint8_t* data, std::size_t size);

}  // namespace pyrelume::fuzz
